/*
 * Makes one backup set of user profiles, from the set folder to the text of its manifest.
 * run_backup_profile wraps backup_profiles in a log and a job frame. backup_profiles creates the
 * set folder first, because the exclusions, the linking and the copies need its path, and then
 * settles one list of profiles that the search for a previous set, the count, the snapshot and the
 * copy share. Results and notes gather in one JobTally, and what was taken from a profile goes
 * into its record in the manifest. That manifest becomes text last, in the callback given to
 * end_backup.
 */
#include "backupset/manifest.h"
#include "backupset/set_layout.h"
#include "copy/set_linking.h"
#include "env/environment.h"
#include "env/known_folders.h"
#include "env/ownership.h"
#include "env/fs_queries.h"
#include "jobs/backup_end.h"
#include "jobs/backup_log.h"
#include "jobs/backup_exclusions.h"
#include "jobs/folder_copies.h"
#include "jobs/job_frame.h"
#include "jobs/job_tally.h"
#include "jobs/job_texts.h"
#include "jobs/jobs.h"
#include "jobs/previous_set.h"
#include "jobs/profile_content.h"
#include "jobs/profile_items.h"
#include "jobs/profile_place.h"
#include "jobs/snapshot_reads.h"

#include <algorithm>
#include <optional>

namespace vellmorn {

namespace {

// The step is set before a stage begins, so that it names the work under way if that stage throws.
// The order matters: the count needs the profiles and exclusions, SetLinking needs the count, and
// the notes near the end need the copies to be over.
JobOutcome backup_profiles(const ProfileBackupRequest& request, JobEvents& events, JobStep& step,
                           const CancelFlag* cancel) {
    step.set("creating the backup location");
    ensure_folder(request.backup_root);

    step.set("creating the backup set folder");
    const std::string_view prefix =
        request.scope == ProfileScope::all ? ALL_PROFILES_BACKUP_PREFIX : PROFILE_BACKUP_PREFIX;
    // Every user's private files are in a set made elevated over every profile.
    const Path set = create_backup_set(request.backup_root, prefix, local_now(),
                                       runs_elevated() && request.scope == ProfileScope::all);
    // The set may lie inside a folder being backed up: no walk enters it, nor any other set
    // of the program, nor takes the program itself.
    const BackupExclusions left_out = backup_exclusions(request.backup_root, set);
    // A reference into left_out, which must therefore live as long as the count and the copies
    // that use it.
    const Exclusions& excluded = left_out.exclusions;

    step.set("finding the profiles to back up");
    const Path& users_root = request.users_root;
    // Where each profile's folders are is asked once: the count and the copy then agree.
    std::vector<KnownFolders> profiles;
    // Elevated, a profile behind a link is not read at all, nor are its settings.
    std::vector<std::pair<Path, Path>> behind_links;  // each profile and the link met on the way
    for (const Path& profile :
         get_target_profiles_for_backup(request.scope, request.current_user_profile, users_root)) {
        // As the user this finds nothing, so behind_links fills only in an elevated job. The link
        // is kept beside its profile because link_cause needs both to tell a profile that is a
        // link from one below a link.
        if (const std::optional<Path> link = link_on_the_way(users_root, profile)) {
            behind_links.emplace_back(profile, *link);
        } else {
            profiles.push_back(find_known_folders(profile));
        }
    }
    const Path profiles_dir = set / path_from_text(PROFILES_DIR);
    ensure_folder(profiles_dir);

    step.set("finding the previous backup");
    std::optional<PreviousSet> previous;
    if (request.link_unchanged) {
        std::vector<std::string> profile_paths;
        // The same text as record.profile_path below, which is what a later backup looks for in
        // this set's manifest: change the spelling in both places or in neither.
        for (const KnownFolders& folders : profiles) profile_paths.push_back(path_text(folders.profile));
        previous = find_previous_set(
            request.backup_root, request.scope == ProfileScope::all ? SetKind::all_profiles : SetKind::current_profile,
            profile_paths);
    }

    step.set("counting the files to copy");
    JobTally tally(events, step, cancel);
    std::size_t counted = 0;
    tally.count([&] {
        const FileCount count = count_total_profile_backup_files(profiles, users_root, request.items, excluded, cancel);
        counted = count.files;
        return count;
    });
    // After the count: how many files the backup takes bounds how much of the previous
    // set's record is worth reading.
    SetLinking linking(set, previous ? std::optional(previous->folder) : std::nullopt, counted);
    if (previous) tally.linking_from(previous->time);
    if (const auto& unreadable = linking.previous_unreadable()) tally.note(previous_record_note(*unreadable));
    if (const std::string note = left_out_note(left_out, profiles); !note.empty()) tally.note(note);
    // The tally did not exist when the links were found, so the failures are recorded here. These
    // profiles are not in the list the loop below walks and get no record among source_profiles.
    for (const auto& [profile, link] : behind_links) {
        tally.fail_whole(
            doing("Scanning profile:", path_name(profile)),
            {.source = profile, .destination = profiles_dir, .cause = link_cause(profile, link), .folder = true});
    }
    ProfileManifest manifest{
        .profile_scope = request.scope, .created = local_now(), .source_profiles = {}, .locked_files = {}};
    // One object for the whole job: the copies of every profile point to it, and after the loop it
    // tells whether owners were skipped.
    const Ownership ownership = Ownership::kept();
    // Released as the backup ends, whichever way it ends.
    std::optional<SnapshotReads> snapshot_reads;
    const VolumeSnapshot* every_file_snapshot = nullptr;
    if (request.snapshots != nullptr) {
        std::vector<Path> sources;
        for (const KnownFolders& folders : profiles) {
            sources.push_back(folders.profile);
            // A folder may lie outside its profile, such as Documents moved to D:\Docs, so the
            // profile's own path would not bring in that drive.
            for (const KnownFolder& folder : folders.folders) sources.push_back(folder.place);
        }
        snapshot_reads.emplace(*request.snapshots, std::move(sources), request.every_file_from_snapshot, cancel);
        tally.read_held_files_through(*snapshot_reads);
        if (request.every_file_from_snapshot) step.set("making a shadow copy of the drive");
        every_file_snapshot = snapshot_reads->for_every_file();
    }

    for (const KnownFolders& folders : profiles) {
        // Stopping leaves the loop, not the function: the notes are still made and end_backup is
        // still called, with the profiles recorded so far.
        if (tally.stopped()) break;
        const Path& profile = folders.profile;
        const std::string label = path_name(profile);
        step.set("backing up profile " + label);
        tally.update_status("Scanning profile: " + label + "...");
        for (const std::string& unread : folders.unread) tally.note(unread);

        // Each profile's own folder, even when another profile's name sanitizes the same.
        const Path data = create_profile_data_folder(profiles_dir, profile);
        // Kept relative to the set, since set_place takes the set and the path inside it apart:
        // the set folder is followed as chosen and nothing inside it is. The name comes from data,
        // which may differ from the sanitized profile name.
        const Path data_in_set = path_from_text(PROFILES_DIR) / data.filename();
        const Path folders_dir = data_in_set / path_from_text(PROFILE_FOLDERS_DIR);
        const Path loose_dir = data_in_set / path_from_text(LOOSE_PROFILE_FILES_DIR);
        ensure_folder(set / folders_dir);
        ensure_folder(set / loose_dir);

        const ProfileItemsCopy copy{.label = label,
                                    .verb = "Backing up",
                                    .excluded = excluded,
                                    .ownership = &ownership,
                                    .decrypt = request.decrypt,
                                    .linking = &linking,
                                    .into_unfinished_set = true,
                                    .snapshot = every_file_snapshot};
        ProfileRecord record{.profile_name = label,
                             .profile_path = path_text(profile),
                             .included_profile_folders = {},
                             .included_loose_files = {}};
        std::vector<FolderCopy> folder_copies = backup_folder_copies(folders, users_root, set_place(set, folders_dir));
        // Must come before the copy, which reads the marks it sets. folder_copies must then stay
        // unchanged while the loop below uses the pointers into it.
        leave_out_by_choice(folder_copies, request.items);
        bool moved = false;
        for (const FolderCopy* folder : copy_profile_folders(tally, copy, folder_copies)) {
            const std::string taken_from = path_text(folder->from.path());
            record.included_profile_folders.push_back(folder->name);
            record.profile_folder_paths.emplace_back(folder->name, taken_from);
            // With the profile C:\Users\me, Documents taken from C:\Users\me\Documents leaves
            // moved false, while D:\Docs sets it. One moved folder is enough to keep the paths of
            // all the copied folders, the unmoved ones too.
            moved = moved || taken_from != path_text(profile / path_from_text(folder->name));
        }
        // Only a set with a folder taken from elsewhere says where each was taken from.
        if (!moved) record.profile_folder_paths.clear();
        for (const FolderCopy& folder : folder_copies) {
            // A folder can be left out for other reasons as well, so by_choice is tested here and
            // not left_out.
            if (folder.by_choice) record.left_out_by_choice.push_back(folder.name);
        }
        if (request.items.loose_files) {
            const std::vector<Path> loose = get_loose_profile_files(profile);
            // An empty list counts as nothing present, so the item is reported missing. That
            // includes a profile folder that could not be listed, for which
            // get_loose_profile_files gives an empty list too.
            record.included_loose_files = copy_loose_files(tally, copy, loose, !loose.empty(),
                                                           profile_place(users_root, profile), set_place(set, loose_dir));
        } else {
            leave_out_loose_files(tally, copy);
            record.left_out_by_choice.emplace_back(LOOSE_FILES_NAME);
        }
        // Recorded only when the folder's name cannot be worked out from the profile: if two
        // profiles both sanitize to "me", the one whose folder had to be named otherwise has that
        // name written down.
        if (path_name(data) != sanitize_profile_folder_name(profile)) record.data_folder = path_name(data);
        // included_loose_files also names files that were tried and failed, so a profile whose
        // loose files all failed does not count as empty. An empty profile still gets its record.
        if (record.included_profile_folders.empty() && record.included_loose_files.empty()) {
            tally.missing(label + ":No Included Content");
        }
        manifest.source_profiles.push_back(std::move(record));
    }

    if (ownership.owners_skipped()) {
        tally.note("The drive of " + path_text(request.backup_root) +
                   " keeps no owners of files: the backup's files belong to whoever uses the drive.");
    }
    if (snapshot_reads) {
        const auto& failed = tally.failures();
        // Counted from the failures left once the copying is over, so a held file that was copied
        // after all is not among them. The number serves both the note and the event below.
        const auto held =
            std::count_if(failed.begin(), failed.end(), [](const FailedFile& file) { return file.held_open(); });
        if (const std::string note = snapshot_reads->note(static_cast<std::uint64_t>(held)); !note.empty()) {
            tally.note(note);
        }
        // Raised only when files stayed held and the snapshot was refused for want of elevation; a
        // job without snapshots never gets here.
        if (held > 0 && snapshot_reads->refused_unelevated()) events.files_held_open(static_cast<std::uint64_t>(held));
    }
    if (const auto why = linking.refusal()) tally.note(links_refused_note(request.backup_root, *why));
    for (const std::string& note : linking_notes(linking, tally.numbers().copied_damaged_in_previous)) tally.note(note);
    // The callback finishes the linking before it makes the manifest text, so if finish throws
    // there is no text to write. The failed sources arrive by value and are moved into
    // locked_files, which is empty until then.
    return end_backup(tally, step, set, [&](std::vector<std::string> failed_sources) {
        linking.finish();
        manifest.locked_files = std::move(failed_sources);
        return manifest_json(manifest);
    });
}

}  // namespace

// Both the frame and the backup are given the logged events, not the caller's own, so that what
// they report passes through the log. logged is declared outside the frame and outlives the job.
bool run_backup_profile(const ProfileBackupRequest& request, JobEvents& events, const CancelFlag* cancel) {
    LoggedEvents logged(events, request.backup_root,
                        request.scope == ProfileScope::all ? "Profile backup of every profile"
                                                           : "Profile backup of " + path_name(request.current_user_profile));
    return run_job_frame(PROFILE_BACKUP_TEXTS, logged,
                         [&](JobStep& step) { return backup_profiles(request, logged, step, cancel); });
}

}  // namespace vellmorn
