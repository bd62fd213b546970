#pragma once
// The tally is what a job counts and collects while it runs: each item's status line and
// copy, whether the item was done whole or in part, the items that are missing, and every
// file that failed with why. It also hears a stop: the copy under way ends, and the items
// after it are not copied.

#include "copy/copy_types.h"
#include "copy/count.h"
#include "jobs/copy_numbers.h"
#include "jobs/job_events.h"
#include "jobs/job_frame.h"
#include "jobs/progress_poster.h"
#include "jobs/snapshot_reads.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

// One stage of a job, said in two ways: the status line a person reads while it runs
// ("Backing up alice - Documents...") and the step that the error dialog's details name
// when a failure arises in it ("backing up alice - Documents").
struct Stage {
    std::string status;
    std::string step;
};

// The stage of a job doing verb to what: doing("Backing up", "alice - Documents") is the
// stage above. Both texts are built from verb and what, so they always tell of the same
// thing. The verb is always the program's own English, and the step only lowers its first
// letter, because the step continues the sentence "Step: ...".
Stage doing(std::string_view verb, std::string_view what);

class JobTally final : private CopyReport {
public:
    // When cancel is given, it is the job's stop request.
    JobTally(JobEvents& events, JobStep& step, const CancelFlag* cancel = nullptr);
    JobTally(const JobTally&) = delete;
    JobTally& operator=(const JobTally&) = delete;

    // count sizes the bar with the total that counting returns, and starts the clock of the
    // time left. A stop met while counting stops the job just as one met while copying does.
    template <typename Count>
    void count(const Count& counting) {
        try {
            progress_.start(counting());
        } catch (const CopyCancelled&) {
            cancelled_ = true;
        }
    }

    // file_checked counts a file dealt with outside a copy, as a verification reads it.
    void file_checked() { progress_.file_checked(); }
    // bytes_read moves the bar by bytes read outside a copy, as Check Backup reads them.
    void bytes_read(std::uint64_t bytes) { progress_.bytes_copied(bytes); }
    // update_status posts the progress so far, then the status line. It names no step.
    void update_status(std::string_view status_text);

    // copy_item copies one item as a whole. It names the stage's step, posts its status line,
    // copies, and records the item as done, marked " (partial)" when a file failed. It
    // returns false when the folder itself could not be read, so that nothing of it was
    // copied.
    bool copy_item(const std::string& item, const Stage& stage, const CopyPlace& src, const CopyPlace& dst,
                   const CopyOptions& options);
    // copy_part is one of several copies that make up an item (done ends the item). It names
    // the stage's step, posts its status line and copies, and returns true when no file failed.
    bool copy_part(const Stage& stage, const CopyPlace& src, const CopyPlace& dst, const CopyOptions& options);
    // fail_part records one of several copies that was refused before it started. It fails
    // like a single file, in its own stage.
    void fail_part(const Stage& stage, const FailedFile& failure);
    // fail_whole records something passed over whole before any copy of it began, such as a
    // profile behind a link. It fails like a folder that could not be read, in its own stage,
    // and belongs to no item.
    void fail_whole(const Stage& stage, const FailedFile& failure);
    // done ends an item made of parts. The item is done, or, after a stop, interrupted or
    // not copied.
    void done(const std::string& item, bool partial);
    // missing records an item that is not there to copy.
    void missing(const std::string& item);
    // left_out records an item that is there but not copied on purpose (a folder kept in
    // OneDrive); a note says why.
    void left_out(const std::string& item);
    // note keeps something the final dialog says beside the items: a folder left out, or
    // found or written elsewhere than the person may think. Each note is said once, however
    // often it is heard.
    void note(const std::string& text);
    // warn keeps a note of something the person may lose by it, such as a folder that was not
    // backed up: the final dialog then warns, though no file failed.
    void warn(const std::string& text);
    bool warned() const { return warned_; }
    // linking_from keeps the time of the set a backup links unchanged files from, in the
    // form its numbers say it.
    void linking_from(std::string time) { linked_since_ = std::move(time); }
    // From now on, the files of a copy that another program holds open are copied again
    // through reads' snapshot, when one can be made (snapshot_reads.h).
    void read_held_files_through(SnapshotReads& reads) { snapshot_reads_ = &reads; }
    const std::string& linked_since() const { return linked_since_; }

    // stopped says whether a stop was met: the copy under way ended and no copy began after it.
    bool stopped() const { return cancelled_; }
    // check_stop says whether the job is to stop: a stop was met, or is asked for now (which
    // then counts as met). A backup asks this before it writes its manifest.
    bool check_stop();

    // post_final_progress posts the progress reached, before the final dialog.
    void post_final_progress() { progress_.post(true); }
    const WorkProgress& progress() const { return progress_.progress(); }

    const std::vector<std::string>& completed_items() const { return completed_items_; }
    const std::vector<std::string>& skipped_missing() const { return skipped_missing_; }
    const std::vector<std::string>& left_out_items() const { return left_out_; }
    // numbers counts the files written and found already identical, with their sizes, and
    // the files and folders that failed.
    CopyNumbers numbers() const;
    // interrupted_items lists the items whose copy the stop ended part-way, and
    // not_copied_items the items that were not begun because of it.
    const std::vector<std::string>& interrupted_items() const { return interrupted_items_; }
    const std::vector<std::string>& not_copied_items() const { return not_copied_items_; }
    // failures holds every file that could not be copied, whatever the cause (in use, denied,
    // vanished), and every folder that could not be read, in the order they failed.
    const std::vector<FailedFile>& failures() const { return failures_; }
    const std::vector<std::string>& notes() const { return notes_; }
    // The destination files a restore found newer than the backup's, with other content:
    // kept as they were, or replaced when the user asked for that (CopyOptions::newer).
    const std::vector<Path>& newer_kept() const { return newer_kept_; }
    const std::vector<Path>& newer_replaced() const { return newer_replaced_; }
    // failed_sources gives the text forms of the failures' sources, which the summary and a
    // backup's manifest list.
    std::vector<std::string> failed_sources() const;

    // summary is the summary line, "Done: ... | Not present: ... | Not copied: ...". When a
    // backup linked files from the previous set, " | " and its linked line follow.
    std::string summary() const;

private:
    void bytes_copied(std::uint64_t bytes) override { progress_.bytes_copied(bytes); }
    void file_copied(const PathOnDemand& source, const FileInPlace& placed) override;
    void file_failed(const FailedFile& failure) override;
    void link_passed_over(const Path& link) override;
    void newer_destination(const Path& destination, bool replaced) override;
    // copied_because picks the counter of the files written for that reason.
    std::uint64_t& copied_because(CopiedBecause why);
    // begin enters the stage of one copy, unless a stop came first; then it returns false.
    bool begin(const Stage& stage);
    // PartCopy is what one copy of an item or of a part found: whether every file was
    // copied, and whether the folder at its top could not be read at all.
    struct PartCopy {
        bool all_copied = true;
        bool top_unread = false;
    };
    PartCopy copy_once(const Stage& stage, const CopyPlace& src, const CopyPlace& dst, const CopyOptions& options);
    // Copies again, through the snapshot, the files of the copy of src to dst that another
    // program held open: those among the failures from failed_before on.
    void copy_held_again(const CopyPlace& src, const CopyPlace& dst, const CopyOptions& options,
                         std::size_t failed_before);
    // announce names the stage's step and posts its status line.
    void announce(const Stage& stage);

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
    bool warned_ = false;
    std::vector<Path> newer_kept_;
    std::vector<Path> newer_replaced_;
    std::string linked_since_;
    SnapshotReads* snapshot_reads_ = nullptr;
};

}  // namespace vellmorn
