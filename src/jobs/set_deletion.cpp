#include "jobs/set_deletion.h"

#include "backupset/catalogue.h"
#include "backupset/set_layout.h"
#include "copy/count.h"
#include "copy/failure_reason.h"
#include "env/errors.h"
#include "env/folder_removal.h"
#include "jobs/job_frame.h"
#include "jobs/job_texts.h"
#include "jobs/progress_poster.h"
#include "jobs/progress_text.h"

#include <string>
#include <vector>

namespace vellmorn {

namespace {

// check_deletable raises JobError unless set is a folder, not a link, that holds a manifest
// or is named as a set, because a mistyped path must never empty a folder of another kind.
void check_deletable(const Path& set) {
    const std::string shown = path_text(set);
    const Path name = set.filename();
    if (name.empty() || !platform::is_plain_name(name)) throw JobError("This is not a backup folder: " + shown);
    const platform::FolderChain parent(set.has_parent_path() ? set.parent_path() : Path("."), false);
    const platform::EntryState state = parent.entry(name).state;
    if (state == platform::EntryState::link) throw JobError("This is a link, which is never followed: " + shown);
    if (state != platform::EntryState::folder) throw JobError("There is no backup folder here: " + shown);
    if (!is_backup_set(set) && !is_set_folder_name(native_name_text(name))) {
        throw JobError("This folder is not a backup: it has neither a manifest nor a backup's name: " + shown);
    }
}

class Deletion final : private RemovalWatch {
public:
    Deletion(JobEvents& events, JobStep& step, const CancelFlag* cancel)
        : events_(events), step_(step), control_{.cancel = cancel, .observer = nullptr}, progress_(events) {}

    // count sizes the bar by the files to delete. It returns false when a stop came meanwhile.
    bool count(const std::vector<Path>& sets) {
        step_.set("counting the files to delete");
        FileCount total;
        try {
            for (const Path& set : sets) {
                total.files += count_files_in_path(set, CopyMode::general, {}, control_.cancel).files;
            }
        } catch (const CopyCancelled&) {
            stopped_ = true;
            return false;
        }
        // Deleting is counted by files alone.
        progress_.start(total);
        return true;
    }

    // delete_set deletes one set. It returns false when a stop ended it.
    bool delete_set(const Path& set) {
        const std::string name = path_name(set);
        ++begun_;
        step_.set("deleting " + name);
        events_.set_status("Deleting " + name + "...");
        try {
            if (!delete_manifest(set)) {
                kept_whole_.push_back(name);
                return true;
            }
            (remove_folder_tree(set, *this) ? deleted_ : not_deleted_).push_back(name);
        } catch (const CopyCancelled&) {
            stopped_ = true;
            stopped_in_.push_back(name);
            return false;
        }
        return true;
    }

    JobOutcome outcome(const std::vector<Path>& sets) const {
        std::vector<std::string> notes;
        for (const std::string& name : not_deleted_) {
            notes.push_back(name +
                            " could not be deleted completely. What stays of it has no manifest and is no "
                            "longer a backup.");
        }
        for (const std::string& name : kept_whole_) {
            notes.push_back(name + " was left whole: its manifest could not be deleted.");
        }
        std::string summary = item_line("Deleted", deleted_);
        std::vector<std::string> kept = not_deleted_;
        kept.insert(kept.end(), kept_whole_.begin(), kept_whole_.end());
        if (!kept.empty()) summary += " | " + item_line("Not deleted", kept);
        const std::vector<std::string> failed = failure_listings("Could not be deleted", failures_, FailedEnd::source);
        JobOutcome outcome{.summary_text = summary,
                           .result_text = summary,
                           .backup_set = std::nullopt,
                           .details = paragraphs(failed),
                           .files_failed = !failures_.empty(),
                           .notes = notes,
                           .warns = !notes.empty(),
                           .numbers = numbers_,
                           .freed = freed_};
        if (!stopped_) return outcome;
        std::vector<std::string> not_begun;
        for (std::size_t i = begun_; i < sets.size(); ++i) not_begun.push_back(path_name(sets[i]));
        outcome.cancelled = true;
        outcome.stop_report = item_line("Deleted", deleted_) + "\n" + item_line("Stopped part-way", stopped_in_) +
                              "\n" + item_line("Not deleted", not_begun) +
                              "\n\nWhat stays of a backup stopped part-way has no manifest and is no longer a "
                              "backup; delete it again to remove the rest.";
        return outcome;
    }

private:
    // The manifest goes first, because a set that lost any other file must not pass for
    // whole. delete_manifest returns false when it could not be deleted; the set is then left
    // as it is.
    bool delete_manifest(const Path& set) {
        try {
            const platform::FolderChain folder(set, false);
            const Path manifest = path_from_text(MANIFEST_NAME);
            if (folder.entry(manifest).state == platform::EntryState::absent) return true;
            const platform::FolderChain::StoredFile stored = folder.stored_file(manifest);
            platform::remove_entry(folder, manifest);
            removed_file(stored);
        } catch (const OsError& error) {
            not_removed(error, false);
            return false;
        }
        return true;
    }

    void removed_file(const platform::FolderChain::StoredFile& stored) override {
        ++numbers_.files_written;
        numbers_.bytes_written += stored.size;
        // The data goes with its last name only.
        if (stored.names <= 1) freed_ += stored.size;
        progress_.file_checked();
        control_.check_cancel();
    }

    void not_removed(const OsError& error, bool folder) override {
        failures_.push_back(
            {.source = error.path(), .destination = error.path(), .cause = failure_cause(error), .folder = folder});
        ++(folder ? numbers_.folders_failed : numbers_.files_failed);
        if (!folder) progress_.file_checked();
    }

    JobEvents& events_;
    JobStep& step_;
    CopyControl control_;
    ProgressPoster progress_;
    CopyNumbers numbers_;
    std::uint64_t freed_ = 0;
    std::vector<FailedFile> failures_;
    std::vector<std::string> deleted_;
    std::vector<std::string> not_deleted_;  // partly deleted: what stays has no manifest
    std::vector<std::string> kept_whole_;   // its manifest could not be deleted
    bool stopped_ = false;
    std::size_t begun_ = 0;                // sets whose deletion began
    std::vector<std::string> stopped_in_;  // the set a stop ended part-way, if any
};

}  // namespace

bool run_delete_sets(const DeletionRequest& request, JobEvents& events, const CancelFlag* cancel) {
    return run_job_frame(DELETION_TEXTS, events, [&](JobStep& step) {
        step.set("checking the backups to delete");
        for (const Path& set : request.sets) check_deletable(set);
        Deletion deletion(events, step, cancel);
        if (deletion.count(request.sets)) {
            for (const Path& set : request.sets) {
                if (!deletion.delete_set(set)) break;
            }
        }
        return deletion.outcome(request.sets);
    });
}

}  // namespace vellmorn
