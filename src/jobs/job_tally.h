#pragma once
// What a job counts and collects while it runs: each item's status line and copy, its
// done or partial mark, a missing item, every file that failed and why. It also hears a
// stop: the copy under way ends, and the items after it are not copied.

#include "copy/copy_types.h"
#include "copy/count.h"
#include "jobs/copy_numbers.h"
#include "jobs/job_events.h"
#include "jobs/progress_poster.h"

#include "jobs/job_frame.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

class JobTally final : private CopyReport {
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
            progress_.start(counting());
        } catch (const CopyCancelled&) {
            cancelled_ = true;
        }
    }

    // A file dealt with outside a copy (a verification reads it).
    void file_checked() { progress_.file_checked(); }
    // Posts the progress so far with a status line.
    void update_status(std::string_view status_text);

    // One item copied as a whole: names the step, posts the status line, copies and
    // records the item as done, marked " (partial)" when a file failed. False when the
    // folder itself could not be read, so that nothing of it was copied.
    bool copy_item(const std::string& item, std::string_view status_text, const CopyPlace& src, const CopyPlace& dst,
                   const CopyOptions& options);
    // One of several copies that make up an item (see done): names the step, posts the
    // status line and copies. True when no file failed.
    bool copy_part(std::string_view status_text, const CopyPlace& src, const CopyPlace& dst,
                   const CopyOptions& options);
    // A copy of several that is refused before it starts: it fails like a file, with its
    // status line.
    void fail_part(std::string_view status_text, const FailedFile& failure);
    // Something passed over whole before any copy of it began (a profile behind a link): it
    // fails like a folder that could not be read, with its status line, and belongs to no item.
    void pass_over(std::string_view status_text, const FailedFile& failure);
    // The end of an item made of parts: done, or after a stop interrupted or not copied.
    void done(const std::string& item, bool partial);
    // An item that is not there to copy.
    void missing(const std::string& item);
    // An item there but not copied on purpose (a folder kept in OneDrive); a note says why.
    void left_out(const std::string& item);
    // Something the final dialog says beside the items: a folder left out, or found or
    // written elsewhere than the person may think. Said once, however often it is heard.
    void note(const std::string& text);
    // The time of the set a backup links unchanged files from, as its numbers say it.
    void linking_from(std::string time) { linked_since_ = std::move(time); }
    const std::string& linked_since() const { return linked_since_; }

    // Whether a stop was met: the copy under way ended and no copy began after it.
    bool stopped() const { return cancelled_; }
    // Whether the job is to stop: a stop was met, or is asked for now (which then counts
    // as met). A backup asks this before it writes its manifest.
    bool check_stop();

    // Posts the progress reached, before the final dialog.
    void post_final_progress() { progress_.post(true); }
    const WorkProgress& progress() const { return progress_.progress(); }

    const std::vector<std::string>& completed_items() const { return completed_items_; }
    const std::vector<std::string>& skipped_missing() const { return skipped_missing_; }
    const std::vector<std::string>& left_out_items() const { return left_out_; }
    // Files written and found already identical, with their sizes, and the files and
    // folders that failed.
    CopyNumbers numbers() const;
    // Items whose copy the stop ended part-way, and items not begun because of it.
    const std::vector<std::string>& interrupted_items() const { return interrupted_items_; }
    const std::vector<std::string>& not_copied_items() const { return not_copied_items_; }
    // Every file that could not be copied, whatever the cause (in use, denied, vanished),
    // and folders that could not be read, in the order they failed.
    const std::vector<FailedFile>& failures() const { return failures_; }
    const std::vector<std::string>& notes() const { return notes_; }
    // The text forms of their sources: what the summary and a backup's manifest list.
    std::vector<std::string> failed_sources() const;

    // "Done: ... | Not present: ... | Not copied: ...".
    std::string summary() const;

private:
    void bytes_copied(std::uint64_t bytes) override { progress_.bytes_copied(bytes); }
    void file_copied(const PathOnDemand& source, const FileInPlace& placed) override;
    void file_failed(const FailedFile& failure) override;
    // The count of the files written for why.
    std::uint64_t& copied_because(CopiedBecause why);
    // Names the step and posts the status line of one copy; false after a stop.
    bool begin(std::string_view status_text);
    // One copy of an item or of a part: whether every file was copied, and whether the
    // folder at its top could not be read at all.
    struct PartCopy {
        bool all_copied = true;
        bool top_unread = false;
    };
    PartCopy copy_once(std::string_view status_text, const CopyPlace& src, const CopyPlace& dst,
                       const CopyOptions& options);
    // Names the step that the status line tells of, and posts the line.
    void announce(std::string_view status_text);

    JobStep& step_;
    JobEvents& events_;
    const CancelFlag* cancel_;
    ProgressPoster progress_;
    bool cancelled_ = false;
    std::size_t copies_in_item_ = 0;  // begun since the last item ended
    std::vector<std::string> completed_items_;
    std::vector<std::string> skipped_missing_;
    std::vector<std::string> left_out_;
    CopyNumbers numbers_;  // what was written and found identical; failures_ counts the rest
    std::vector<std::string> interrupted_items_;
    std::vector<std::string> not_copied_items_;
    std::vector<FailedFile> failures_;
    std::vector<std::string> notes_;
    std::string linked_since_;
};

}  // namespace vellmorn
