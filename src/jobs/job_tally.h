#pragma once
// What a job counts and collects while it runs, and the steps every job takes with it:
// an item's status line and copy, its done or partial mark, a missing item, the summary.

#include "copy/copy_engine.h"
#include "jobs/job_events.h"

#include "jobs/job_frame.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

// completed / total as a percentage, not clamped (skipped files can push it past 100).
double progress_percent(std::size_t completed, std::size_t total);

// Posts the percentage, then the status text when one is given.
void update_progress(JobEvents& events, std::size_t completed, std::size_t total, std::string_view status_text = {});

// A counted total of 0 still sizes the bar.
inline std::size_t at_least_one(std::size_t count) { return count == 0 ? 1 : count; }

class JobTally {
public:
    // total_files is the job's counted total; 0 counts as 1.
    JobTally(JobEvents& events, JobStep& step, std::size_t total_files);
    JobTally(const JobTally&) = delete;
    JobTally& operator=(const JobTally&) = delete;

    // The copy engine's progress callback: counts the steps and posts the percentage.
    void progress_step(int step = 1);
    // Posts the progress so far with a status line.
    void update_status(std::string_view status_text);

    // One item copied as a whole: names the step, posts the status line, copies and
    // records the item as done, marked " (partial)" when a file failed. Gives the copy's
    // outcome (nothing when src was not there to copy).
    std::optional<bool> copy_item(const std::string& item, std::string_view status_text, const CopyPlace& src,
                                  const CopyPlace& dst, CopyMode mode, const ExcludedFolder& excluded = std::nullopt,
                                  LinkRule links = LinkRule::pass_over);
    // One of several copies that make up an item (see done): names the step, posts the
    // status line and copies. True when no file failed.
    bool copy_part(std::string_view status_text, const CopyPlace& src, const CopyPlace& dst, CopyMode mode,
                   const ExcludedFolder& excluded = std::nullopt, LinkRule links = LinkRule::pass_over);
    // A copy of several that cannot be made: its source is listed like a file whose copy
    // failed, with its status line and its progress step.
    void fail_part(std::string_view status_text, const Path& src, const Path& dst);
    void done(const std::string& item, bool partial);
    void missing(const std::string& item);

    std::size_t completed() const { return completed_; }
    std::size_t total_files() const { return total_files_; }
    const std::vector<std::string>& completed_items() const { return completed_items_; }
    const std::vector<std::string>& skipped_missing() const { return skipped_missing_; }
    // Every file whose copy failed with an operating-system error, whatever the cause
    // (in use, denied, vanished); the summary and the manifest call them locked files.
    const FailedFiles& locked_files() const { return locked_files_; }
    // Where each of locked_files was to be copied to, in the same order.
    const FailedFiles& failed_destinations() const { return failed_destinations_; }

    std::string summary() const;
    // What the job hands to its frame at the end. A backup lists the source files it could
    // not copy; a restore lists the destination files it could not write.
    JobOutcome backup_outcome(const Path& set) const;
    JobOutcome restore_outcome() const;

private:
    // Names the step and posts the status line of one copy.
    void begin(std::string_view status_text);
    std::optional<bool> copy(std::string_view status_text, const CopyPlace& src, const CopyPlace& dst, CopyMode mode,
                             const ExcludedFolder& excluded, LinkRule links);

    JobEvents& events_;
    JobStep& step_;
    ProgressCallback progress_callback_;
    std::size_t completed_ = 0;
    std::size_t total_files_ = 1;
    std::vector<std::string> completed_items_;
    std::vector<std::string> skipped_missing_;
    FailedFiles locked_files_;
    FailedFiles failed_destinations_;
};

}  // namespace vellmorn
