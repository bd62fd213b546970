/*
 * Keeps the running account of one backup or restore: which items were completed, interrupted or
 * not begun, which files failed, and what the copies wrote, linked or found identical. A job
 * announces a stage, copies parts through copy_once, and closes the item with done, which files it
 * by the stop flag and the number of parts begun. The copy engine is handed the tally itself and
 * reports back through it, so failures_ grows while a copy runs. A stop, once seen, stays set and
 * turns later stages into no-ops.
 */
#include "jobs/job_tally.h"

#include <filesystem>
#include <system_error>

#include "copy/copy_engine.h"
#include "jobs/job_texts.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>

namespace vellmorn {

// The verb "Copying" with "Documents" gives the status "Copying Documents..." and the step
// "copying Documents". The status is taken before the first letter is lowered. The cast to
// unsigned char is needed because tolower is undefined for negative values.
Stage doing(std::string_view verb, std::string_view what) {
    std::string step = std::string(verb) + " " + std::string(what);
    std::string status = step + "...";
    step[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(step[0])));
    return {.status = std::move(status), .step = std::move(step)};
}

JobTally::JobTally(JobEvents& events, JobStep& step, const CancelFlag* cancel)
    : step_(step), events_(events), cancel_(cancel), progress_(events) {}

// The order of the branches matters. A newer file that was replaced has written set, so it passes
// the second test and counts as written. One that was kept would otherwise fall through to the
// last branch and count as identical.
void JobTally::file_copied(const PathOnDemand& source, const FileInPlace& placed) {
    progress_.file_ended(true, source);
    if (placed.linked) {
        ++numbers_.files_linked;
        numbers_.bytes_linked += placed.bytes;
    } else if (placed.newer_destination && !placed.written) {
        // Kept, not found identical: it is counted where it is listed (newer_kept).
    } else if (placed.written) {
        ++numbers_.files_written;
        numbers_.bytes_written += placed.bytes;
        if (placed.copied_because) ++copied_because(*placed.copied_because);
    } else {
        ++numbers_.files_identical;
        numbers_.bytes_identical += placed.bytes;
    }
}

void JobTally::file_failed(const FailedFile& failure) {
    // A folder that could not be read was never counted file by file.
    if (!failure.folder) progress_.file_ended(false, failure.source);
    failures_.push_back(failure);
}

void JobTally::newer_destination(const Path& destination, bool replaced) {
    (replaced ? newer_replaced_ : newer_kept_).push_back(destination);
}

void JobTally::link_passed_over(const Path& link) {
    // The error code form does not throw. A link that cannot be read is still warned about, just
    // without its target.
    std::error_code error;
    const Path target = std::filesystem::read_symlink(link, error);
    warn(path_text(link) + " is a link" + (error ? "" : " to " + path_text(target)) +
         ": what it leads to is not in this backup. Back that folder up on its own, or copy it into the profile.");
}

// Returns the counter itself, so the caller can increment it in place. The cannot_link case leaves
// the switch and shares the final return, which also covers a value outside the listed ones.
std::uint64_t& JobTally::copied_because(CopiedBecause why) {
    switch (why) {
        case CopiedBecause::changed:
            return numbers_.copied_changed;
        case CopiedBecause::new_file:
            return numbers_.copied_new;
        case CopiedBecause::gone_from_previous:
            return numbers_.copied_gone_from_previous;
        case CopiedBecause::damaged_in_previous:
            return numbers_.copied_damaged_in_previous;
        case CopiedBecause::change_times_unkept:
            return numbers_.copied_change_times_unkept;
        case CopiedBecause::cannot_link:
            break;
    }
    return numbers_.copied_unlinkable;
}

CopyNumbers JobTally::numbers() const {
    CopyNumbers numbers = numbers_;
    // Failures are counted from the list when asked for, not as they happen, because
    // copy_held_again may take some out again after a second try succeeds.
    for (const FailedFile& failure : failures_) ++(failure.folder ? numbers.folders_failed : numbers.files_failed);
    return numbers;
}

void JobTally::update_status(std::string_view status_text) {
    // After a stop no step begins, and a new status line would say otherwise.
    if (cancelled_) return;
    progress_.post(true);
    events_.set_status(std::string(status_text));
}

// The part is counted after the stop test. A count above zero therefore means that a copy of this
// item was really begun, which done relies on.
bool JobTally::begin(const Stage& stage) {
    if (check_stop()) return false;
    ++copies_in_item_;
    announce(stage);
    return true;
}

void JobTally::announce(const Stage& stage) {
    step_.set(stage.step);
    update_status(stage.status);
}

bool JobTally::check_stop() {
    // Once true, the flag is not read from cancel_ again. A null cancel_ means the job cannot be
    // stopped this way.
    if (!cancelled_ && cancel_ != nullptr && cancel_->requested()) cancelled_ = true;
    return cancelled_;
}

JobTally::PartCopy JobTally::copy_once(const Stage& stage, const CopyPlace& src, const CopyPlace& dst,
                                       const CopyOptions& options) {
    if (!begin(stage)) return {};
    // An index and not an iterator, since failures_ may reallocate while the copy adds to it.
    const std::size_t failed_before = failures_.size();
    CopyOptions with_stop = options;
    with_stop.cancel = cancel_;
    try {
        // The qualified name is required: inside this class, copy_item alone would find the member
        // function.
        vellmorn::copy_item(src, dst, with_stop, *this);
    } catch (const CopyCancelled&) {
        // The engine removed the file it was writing; what it copied before stays.
        cancelled_ = true;
    }
    if (snapshot_reads_ != nullptr && !cancelled_) copy_held_again(src, dst, with_stop, failed_before);
    const Path top = src.path();
    // Taken after the second try, which may have removed failures or added new ones. A file that
    // succeeded through the snapshot thus no longer makes the part incomplete.
    const auto since = failures_.begin() + static_cast<std::ptrdiff_t>(failed_before);
    return {.all_copied = failures_.size() == failed_before,
            .top_unread = std::any_of(since, failures_.end(), [&](const FailedFile& failed) {
                return failed.folder && failed.source == top;
            })};
}

namespace {

// The place of path (which lies below top's path) below top, reached as top's copy reached it.
CopyPlace place_below(const CopyPlace& top, const Path& path) {
    // For a top of Documents and a path of Documents\a\b.txt, the relative path a\b.txt is added
    // name by name. A path equal to top gives "." and returns top itself.
    CopyPlace place = top;
    const Path relative = path.lexically_relative(top.path());
    if (relative.empty() || relative == Path(".")) return place;
    for (const Path& name : relative) place = place / name;
    return place;
}

}  // namespace

// Tries the files that failed because they were held open once more, reading through a volume
// snapshot. The snapshot is asked for after such a failure is found, so a copy without one does
// not request it. Without a snapshot the failures stay as they are.
void JobTally::copy_held_again(const CopyPlace& src, const CopyPlace& dst, const CopyOptions& options,
                               std::size_t failed_before) {
    const auto first = failures_.begin() + static_cast<std::ptrdiff_t>(failed_before);
    // A copy through the snapshot already met whatever failed in it there.
    const auto held_open = [](const FailedFile& failed) { return failed.held_open(); };
    if (options.snapshot != nullptr || std::none_of(first, failures_.end(), held_open)) return;
    const VolumeSnapshot* snapshot = snapshot_reads_->snapshot();
    if (snapshot == nullptr) return;
    // Moves the held files to the end, keeping both groups in order. They are then copied out and
    // erased before the retries, because a retry that fails adds its own new entry to failures_.
    const auto held = std::stable_partition(first, failures_.end(), [](const FailedFile& f) { return !f.held_open(); });
    std::vector<FailedFile> again(held, failures_.end());
    failures_.erase(held, failures_.end());
    CopyOptions through = options;
    through.snapshot = snapshot;
    for (std::size_t i = 0; i < again.size(); ++i) {
        const std::size_t before = failures_.size();
        progress_.file_retried(again[i].source);
        try {
            vellmorn::copy_item(place_below(src, again[i].source), place_below(dst, again[i].destination), through,
                                *this);
        } catch (const CopyCancelled&) {
            // What was not copied again stays as it failed.
            cancelled_ = true;
            // The file being retried and those after it go back on the list. If the stop comes at
            // the second of three, the second and third return, while the first keeps the result
            // of its retry.
            failures_.insert(failures_.end(), again.begin() + static_cast<std::ptrdiff_t>(i), again.end());
            return;
        }
        // An unchanged number of failures means that this retry added none, so the file counts as
        // read through the snapshot.
        if (failures_.size() == before) snapshot_reads_->read_one();
    }
}

bool JobTally::copy_part(const Stage& stage, const CopyPlace& src, const CopyPlace& dst, const CopyOptions& options) {
    return copy_once(stage, src, dst, options).all_copied;
}

bool JobTally::copy_item(const std::string& item, const Stage& stage, const CopyPlace& src, const CopyPlace& dst,
                         const CopyOptions& options) {
    // The item is closed even when the stop kept the copy from beginning, so that it still appears
    // in one of the lists. The result tells whether the top folder could be read, not whether
    // every file was copied.
    const PartCopy copied = copy_once(stage, src, dst, options);
    done(item, !copied.all_copied);
    return !copied.top_unread;
}

// Goes through begin, so the failed part counts towards the item under way: if a stop follows,
// done files that item as interrupted.
void JobTally::fail_part(const Stage& stage, const FailedFile& failure) {
    if (!begin(stage)) return;
    file_failed(failure);
}

void JobTally::fail_whole(const Stage& stage, const FailedFile& failure) {
    // This does not go through begin: what is passed over whole belongs to no item, so it
    // counts as no copy of the item under way.
    if (check_stop()) return;
    announce(stage);
    file_failed(failure);
}

void JobTally::done(const std::string& item, bool partial) {
    // Uses the stop already noticed and does not ask again, so a request that arrives after the
    // last part was copied leaves the item completed. The count is reset in every case, ready for
    // the next item.
    if (!cancelled_) {
        completed_items_.push_back(partial ? item + " (partial)" : item);
    } else if (copies_in_item_ > 0) {
        interrupted_items_.push_back(item);
    } else {
        not_copied_items_.push_back(item);
    }
    copies_in_item_ = 0;
}

void JobTally::missing(const std::string& item) { skipped_missing_.push_back(item); }

void JobTally::left_out(const std::string& item) { left_out_.push_back(item); }

void JobTally::note(const std::string& text) {
    // The same text is kept once, in the place where it first appeared, so a repeated cause does
    // not fill the dialog.
    if (std::find(notes_.begin(), notes_.end(), text) == notes_.end()) notes_.push_back(text);
}

void JobTally::warn(const std::string& text) {
    note(text);
    warned_ = true;
}

std::vector<std::string> JobTally::failed_sources() const {
    std::vector<std::string> sources;
    sources.reserve(failures_.size());
    for (const FailedFile& failure : failures_) sources.push_back(path_text(failure.source));
    return sources;
}

std::string JobTally::summary() const {
    const std::string text = format_summary(completed_items_, skipped_missing_, failed_sources(), left_out_);
    const std::string linked = linked_line(numbers_, linked_since_);
    return linked.empty() ? text : text + " | " + linked;
}

}  // namespace vellmorn
