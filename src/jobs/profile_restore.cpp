#include "backupset/manifest_reader.h"
#include "backupset/set_layout.h"
#include "env/environment.h"
#include "env/errors.h"
#include "env/folder_listing.h"
#include "env/fs_queries.h"
#include "env/known_folders.h"
#include "env/machine_profiles.h"
#include "env/ownership.h"
#include "jobs/folder_copies.h"
#include "jobs/job_frame.h"
#include "jobs/job_outcomes.h"
#include "jobs/job_tally.h"
#include "jobs/job_texts.h"
#include "jobs/jobs.h"
#include "jobs/profile_content.h"
#include "jobs/profile_items.h"
#include "jobs/profile_place.h"
#include "jobs/profile_records.h"
#include "jobs/restore_record.h"

#include <algorithm>
#include <memory>

namespace vellmorn {

namespace {

JobOutcome restore_profiles(const ProfileRestoreRequest& request, JobEvents& events, JobStep& step,
                            const CancelFlag* cancel) {
    const Path& set = request.backup_set;
    step.set("counting the files to restore");
    JobTally tally(events, step, cancel);
    tally.count([&] { return count_total_profile_restore_files(set, cancel); });

    step.set("reading the backup manifest");
    const ReadManifest manifest = read_manifest(set);

    const auto& records = manifest.source_profiles.checked();
    const bool onto_current = request.target == RestoreTarget::current;
    if (onto_current && !may_restore_onto_current_profile(manifest.profile_scope.checked(), records.size())) {
        throw JobError("Only a backup of one profile can be restored onto the logged-in profile.");
    }

    step.set("reading the backup's record");
    const std::unique_ptr<RecordedFiles> recorded = record_for_restore(set, tally);
    if (const std::string note = not_copied_note(manifest.not_copied); !note.empty()) tally.warn(note);

    // A record is checked when its turn comes: the profiles before a broken one are restored.
    std::vector<Path> targets;
    bool owners_skipped = false;
    for (const ManifestField<ProfileRecord>& record : records) {
        const ProfileRecordPlace place = record_place(set, record.checked());
        // A path that names no one place would be taken from the program's current folder.
        if (!onto_current && !is_full_path(place.target)) {
            throw JobError("The backup records no full profile folder for " + place.name + " (\"" +
                           path_text(place.target) + "\"): its files were not restored.");
        }
        const Path& target = onto_current ? request.current_user_profile : place.target;
        // Windows would give the account a profile of another name at its first logon and
        // leave what a restore wrote here stranded. A users root given is its own machine.
        if (!onto_current && request.users_root.empty() && !path_exists(target) && !has_account_profile(target)) {
            tally.fail_whole(doing("Restoring", place.name), {.source = place.data,
                                                              .destination = target,
                                                              .cause = {.error = no_account_error()},
                                                              .folder = true});
            tally.note(no_account_note(place.name, place.data, records.size() == 1));
            continue;
        }
        // Elevated, the set's manifest does not choose where an administrator writes: only
        // into the profiles this machine has.
        if (!onto_current && runs_elevated() &&
            !is_profile_of_this_machine(target, request.current_user_profile, request.users_root)) {
            tally.fail_whole(
                doing("Restoring", place.name),
                {.source = place.data,
                 .destination = target,
                 .cause = {.error = not_a_machine_profile_error()},
                 .folder = true});
            continue;
        }
        // Elevated, nothing of a profile behind a link is written, nor are its settings read.
        if (const std::optional<Path> link = link_on_the_way(request.users_root, target)) {
            tally.fail_whole(
                doing("Restoring", place.name),
                {.source = place.data, .destination = target, .cause = link_cause(target, *link), .folder = true});
            continue;
        }
        if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
        const Path data = path_from_text(PROFILES_DIR) / place.data.filename();
        const KnownFolders folders = find_known_folders(target);
        for (const std::string& unread : folders.unread) tally.note(unread);
        // What is restored belongs to the profile's user, whoever restores it.
        const Ownership ownership = Ownership::into_profile(target, set);
        // Nothing inside the set is followed: a link there was not made by a backup.
        // Each file is checked against the set's record as it is read.
        const ProfileItemsCopy copy{.label = place.name,
                                    .verb = "Restoring",
                                    .links = LinkRule::fail,
                                    .ownership = &ownership,
                                    .recorded = recorded.get(),
                                    .newer = request.replace_newer ? NewerDestination::replaced
                                                                   : NewerDestination::kept};
        std::vector<FolderCopy> folder_copies = restore_folder_copies(
            folders, request.users_root, set_place(set, data / path_from_text(PROFILE_FOLDERS_DIR)));
        const std::vector<std::string>& included = record.checked().included_profile_folders;
        for (FolderCopy& folder : folder_copies) {
            folder.recorded = std::find(included.begin(), included.end(), folder.name) != included.end();
        }
        const std::vector<const FolderCopy*> restored = copy_profile_folders(tally, copy, folder_copies);
        const Path loose_dir = data / path_from_text(LOOSE_PROFILE_FILES_DIR);
        // A loose-files folder that holds only folders still counts as restored.
        const bool loose_present = path_exists(set / loose_dir) && !list_folder(set / loose_dir).empty();
        copy_loose_files(tally, copy, loose_files_in_set(set / data), loose_present, set_place(set, loose_dir),
                         profile_place(request.users_root, target));
        // What the record names and the set no longer held (a file removed from it, a set
        // deleted while it was read) was not restored: the set is damaged.
        if (recorded && !tally.stopped()) {
            for (const FolderCopy* folder : restored) {
                fail_unmet_files(tally, *recorded, set, folder->from.below, folder->to.path(), place.name);
            }
            fail_unmet_files(tally, *recorded, set, loose_dir, target, place.name);
        }
        owners_skipped = owners_skipped || ownership.owners_skipped();
    }
    if (owners_skipped) tally.note("The profile's drive keeps no owners of files: the restored files have none.");
    // After a stop the loop above only named the items it did not begin.
    if (tally.stopped()) return cancelled_restore_outcome(tally);
    tally.post_final_progress();
    JobOutcome outcome = restore_outcome(tally);
    outcome.restored_to = std::move(targets);
    return outcome;
}

}  // namespace

bool run_restore_profile(const ProfileRestoreRequest& request, JobEvents& events, const CancelFlag* cancel) {
    return run_job_frame(PROFILE_RESTORE_TEXTS, events,
                         [&](JobStep& step) { return restore_profiles(request, events, step, cancel); });
}

}  // namespace vellmorn
