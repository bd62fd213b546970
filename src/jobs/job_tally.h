#pragma once
// What a job counts and collects while it runs, and the steps every job takes with it:
// an item's status line and copy, its done or partial mark, a missing item, the summary.
// It also hears a stop: the copy under way ends, and the items after it are not copied.

#include "copy/copy_engine.h"
#include "copy/count.h"
#include "jobs/job_events.h"
#include "jobs/work_progress.h"

#include "jobs/job_frame.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

class JobTally final : private CopyObserver {
public:
    // cancel, when given, is the job's stop request.
    JobTally(JobEvents& events, JobStep& step, const CancelFlag* cancel = nullptr);
    JobTally(const JobTally&) = delete;
    JobTally& operator=(const JobTally&) = delete;

    // Sizes the bar with what counting gives and starts the clock of the time left. A stop
    // met while counting stops the job as one met while copying does.
    template <typename Count>
    void count(const Count& counting) {
        try {
            start(counting());
        } catch (const CopyCancelled&) {
            cancelled_ = true;
        }
    }

    // The copy engine's progress callback: counts the steps and posts the progress.
    void progress_step(int step = 1);
    // A file dealt with outside the copy engine (a verification reads it), counted as one
    // file of no size: such a job counts its files alone.
    void file_checked();
    // Posts the progress so far with a status line.
    void update_status(std::string_view status_text);

    // One item copied as a whole: names the step, posts the status line, copies and
    // records the item as done, marked " (partial)" when a file failed. Gives the copy's
    // outcome (nothing when src was not there to copy, or the job was stopped).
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
    // The end of an item made of parts: done, or after a stop interrupted or not copied.
    void done(const std::string& item, bool partial);
    void missing(const std::string& item);

    // Whether a stop was met: the copy under way ended and no copy began after it.
    bool stopped() const { return cancelled_; }
    // Whether the job is to stop: a stop was met, or is asked for now (which then counts
    // as met). A backup asks this before it writes its manifest.
    bool check_stop();

    std::size_t completed() const { return completed_; }
    const WorkProgress& progress() const { return progress_; }
    const std::vector<std::string>& completed_items() const { return completed_items_; }
    const std::vector<std::string>& skipped_missing() const { return skipped_missing_; }
    // Items whose copy the stop ended part-way, and items not begun because of it.
    const std::vector<std::string>& interrupted_items() const { return interrupted_items_; }
    const std::vector<std::string>& not_copied_items() const { return not_copied_items_; }
    // Every file whose copy failed with an operating-system error, whatever the cause
    // (in use, denied, vanished); the summary and the manifest call them locked files.
    const FailedFiles& locked_files() const { return locked_files_; }
    // Where each of locked_files was to be copied to, in the same order.
    const FailedFiles& failed_destinations() const { return failed_destinations_; }

    std::string summary() const;
    // What the job hands to its frame at the end, after posting the progress reached. A
    // backup lists the source files it could not copy; a restore lists the destination
    // files it could not write.
    JobOutcome backup_outcome(const Path& set);
    JobOutcome restore_outcome();
    // What a stopped job hands to its frame. A backup's set is gone: removal_report says
    // so, or why it is not. A restore says which items it restored, which it stopped in
    // and which it did not begin.
    JobOutcome cancelled_backup_outcome(const std::string& removal_report) const;
    JobOutcome cancelled_restore_outcome() const;

private:
    void start(const FileCount& total);
    void bytes_copied(std::uint64_t bytes) override;
    void file_ended(const Path& src, bool copied) override;
    // Posts the progress when forced, when it moved by a tenth of a percent, or now and
    // then for the time left; never for every chunk of a large file.
    void post_progress(bool force);
    // Names the step and posts the status line of one copy.
    void begin(std::string_view status_text);
    std::optional<bool> copy(std::string_view status_text, const CopyPlace& src, const CopyPlace& dst, CopyMode mode,
                             const ExcludedFolder& excluded, LinkRule links);

    JobEvents& events_;
    JobStep& step_;
    const CancelFlag* cancel_;
    ProgressCallback progress_callback_;
    CopyControl control_;
    WorkProgress progress_;
    std::size_t completed_ = 0;
    bool cancelled_ = false;
    std::size_t copies_in_item_ = 0;  // begun since the last item ended
    long long posted_tenths_ = -1;
    WorkProgress::Clock::time_point posted_at_;
    std::string posted_text_;
    std::vector<std::string> completed_items_;
    std::vector<std::string> skipped_missing_;
    std::vector<std::string> interrupted_items_;
    std::vector<std::string> not_copied_items_;
    FailedFiles locked_files_;
    FailedFiles failed_destinations_;
};

}  // namespace vellmorn
