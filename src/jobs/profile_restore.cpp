#include "backupset/manifest_reader.h"
#include "backupset/set_layout.h"
#include "env/environment.h"
#include "env/errors.h"
#include "env/folder_listing.h"
#include "env/fs_queries.h"
#include "env/known_folders.h"
#include "env/machine_profiles.h"
#include "env/ownership.h"
#include "env/profile_folders.h"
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

// One part of a set chosen to be restored alone (ProfileRestoreRequest::parts): whose data
// folder it lies in, and where in it.
struct SetPart {
    std::size_t record = 0;  // the index of its profile's record
    Path below_data;         // "ProfileFolders/Documents/Letters" or "LooseProfileFiles/notes.txt"
    std::string folder;      // the one of the six it lies in; empty for a loose file
    Path below_folder;       // below that folder ("Letters"); empty for the folder itself
};

// The parts as the set holds them. Raises JobError, before anything is written, for a path
// that leaves its profile's data folder, names no profile of the set, lies in no folder a
// restore writes, or that the set does not hold.
std::vector<SetPart> parts_in_set(const ProfileRestoreRequest& request,
                                  const std::vector<ProfileRecordPlace>& places) {
    std::vector<SetPart> parts;
    for (const Path& asked : request.parts) {
        const std::string shown = path_text(asked);
        std::vector<Path> names;
        for (const Path& name : asked.relative_path()) {
            if (!name.empty()) names.push_back(name);
        }
        const bool plain = !asked.has_root_path() && !names.empty() &&
                           std::none_of(names.begin(), names.end(), [](const Path& name) {
                               return name == path_from_text(".") || name == path_from_text("..");
                           });
        if (!plain) throw JobError("\"" + shown + "\" is no path inside the backup's profile folder.");
        SetPart part;
        std::size_t at = 0;
        // A set of several profiles names the profile's folder first.
        if (places.size() > 1) {
            const auto found = std::find_if(places.begin(), places.end(), [&](const ProfileRecordPlace& place) {
                return place.data.filename() == names[0];
            });
            if (found == places.end()) {
                throw JobError("The backup holds no profile folder \"" + path_text(names[0]) + "\" (from \"" + shown +
                               "\").");
            }
            part.record = static_cast<std::size_t>(found - places.begin());
            at = 1;
        }
        const std::size_t rest = names.size() - at;
        const bool in_folders = rest >= 2 && names[at] == path_from_text(PROFILE_FOLDERS_DIR) &&
                                std::find(PROFILE_FOLDERS.begin(), PROFILE_FOLDERS.end(), path_text(names[at + 1])) !=
                                    PROFILE_FOLDERS.end();
        const bool loose = rest == 2 && names[at] == path_from_text(LOOSE_PROFILE_FILES_DIR);
        if (!in_folders && !loose) {
            throw JobError("\"" + shown +
                           "\" lies in none of the six folders nor among the loose files of the backup.");
        }
        for (std::size_t i = at; i < names.size(); ++i) part.below_data /= names[i];
        if (in_folders) {
            part.folder = path_text(names[at + 1]);
            for (std::size_t i = at + 2; i < names.size(); ++i) part.below_folder /= names[i];
        }
        // A link there is not followed: the copy then fails it, as it fails every link in a set.
        const Path in_set = places[part.record].data / part.below_data;
        if (!path_exists(in_set) && !is_link(in_set)) {
            throw JobError("The backup does not hold \"" + shown + "\".");
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// Where a restore writes a profile's data: its recorded profile, the logged-in one, or a
// folder of the person's choice. nullopt when it may not write there; the tally then says why.
std::optional<Path> restore_target(const ProfileRestoreRequest& request, const ProfileRecordPlace& place,
                                   std::size_t records, JobTally& tally) {
    if (request.into_folder) {
        // One profile goes straight into the folder; several each into a folder of its own.
        return records == 1 ? *request.into_folder : *request.into_folder / place.data.filename();
    }
    const bool onto_current = request.target == RestoreTarget::current;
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
        tally.note(no_account_note(place.name, place.data, records == 1));
        return std::nullopt;
    }
    // Elevated, the set's manifest does not choose where an administrator writes: only
    // into the profiles this machine has.
    if (!onto_current && runs_elevated() &&
        !is_profile_of_this_machine(target, request.current_user_profile, request.users_root)) {
        tally.fail_whole(doing("Restoring", place.name), {.source = place.data,
                                                          .destination = target,
                                                          .cause = {.error = not_a_machine_profile_error()},
                                                          .folder = true});
        return std::nullopt;
    }
    // Elevated, nothing of a profile behind a link is written, nor are its settings read.
    if (const std::optional<Path> link = link_on_the_way(request.users_root, target)) {
        tally.fail_whole(doing("Restoring", place.name),
                         {.source = place.data, .destination = target, .cause = link_cause(target, *link), .folder = true});
        return std::nullopt;
    }
    return target;
}

// The folder copies of one profile: into its folders where they are now, or, into a folder
// of the person's choice, as plain folders of their usual names there.
std::vector<FolderCopy> restore_copies(const ProfileRestoreRequest& request, const Path& target, const Path& data,
                                       JobTally& tally) {
    const CopyPlace set_folders = set_place(request.backup_set, data / path_from_text(PROFILE_FOLDERS_DIR));
    if (request.into_folder) {
        std::vector<FolderCopy> copies;
        for (const std::string_view name : PROFILE_FOLDERS) {
            const Path folder = path_from_text(name);
            copies.push_back(
                {.name = std::string(name), .from = set_folders.inside(folder), .to = CopyPlace(target / folder)});
        }
        return copies;
    }
    const KnownFolders folders = find_known_folders(target);
    for (const std::string& unread : folders.unread) tally.note(unread);
    return restore_folder_copies(folders, request.users_root, set_folders);
}

// Where a part goes: into a folder of the person's choice under its own name, else to its
// place in the profile, inside the folder it lies in where that folder is now.
CopyPlace destination_of(const SetPart& part, const std::vector<FolderCopy>& folders, const CopyPlace& root,
                         bool into_folder) {
    if (into_folder) return root / part.below_data.filename();
    if (part.folder.empty()) return root.inside(part.below_data.filename());
    const auto folder = std::find_if(folders.begin(), folders.end(),
                                     [&](const FolderCopy& copy) { return copy.name == part.folder; });
    return part.below_folder.empty() ? folder->to : folder->to.inside(part.below_folder);
}

JobOutcome restore_profiles(const ProfileRestoreRequest& request, JobEvents& events, JobStep& step,
                            const CancelFlag* cancel) {
    const Path& set = request.backup_set;
    step.set("reading the backup manifest");
    const ReadManifest manifest = read_manifest(set);
    const auto& records = manifest.source_profiles.checked();
    const bool onto_current = request.target == RestoreTarget::current && !request.into_folder;
    if (onto_current && !may_restore_onto_current_profile(manifest.profile_scope.checked(), records.size())) {
        throw JobError("Only a backup of one profile can be restored onto the logged-in profile.");
    }
    // Parts are found in the set before anything is written. A whole restore checks each
    // record when its turn comes: the profiles before a broken one are restored.
    std::vector<ProfileRecordPlace> places;
    if (!request.parts.empty()) {
        for (const ManifestField<ProfileRecord>& record : records) places.push_back(record_place(set, record.checked()));
    }
    const std::vector<SetPart> parts = parts_in_set(request, places);

    step.set("counting the files to restore");
    JobTally tally(events, step, cancel);
    tally.count([&] {
        if (request.parts.empty()) return count_total_profile_restore_files(request, cancel);
        FileCount total;
        for (const SetPart& part : parts) {
            total += count_files_in_path(places[part.record].data / part.below_data, CopyMode::general, {}, cancel);
        }
        return total;
    });

    step.set("reading the backup's record");
    const std::unique_ptr<RecordedFiles> recorded = record_for_restore(set, tally);
    if (const std::string note = not_copied_note(manifest.not_copied); !note.empty()) tally.warn(note);

    std::vector<Path> targets;
    bool owners_skipped = false;
    for (std::size_t index = 0; index < records.size(); ++index) {
        const ProfileRecord& record = records[index].checked();
        const ProfileRecordPlace place = parts.empty() ? record_place(set, record) : places[index];
        const bool has_parts =
            std::any_of(parts.begin(), parts.end(), [&](const SetPart& part) { return part.record == index; });
        if (!parts.empty() && !has_parts) continue;
        const std::optional<Path> found_target = restore_target(request, place, records.size(), tally);
        if (!found_target) continue;
        const Path& target = *found_target;
        if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
        const Path data = path_from_text(PROFILES_DIR) / place.data.filename();
        // What is restored belongs to the profile's user, whoever restores it; in a folder of
        // the person's choice, to that folder's owner.
        if (request.into_folder) ensure_folder(*request.into_folder);
        const Ownership ownership = Ownership::into_profile(request.into_folder ? *request.into_folder : target, set);
        // Nothing inside the set is followed: a link there was not made by a backup.
        // Each file is checked against the set's record as it is read.
        const ProfileItemsCopy copy{.label = place.name,
                                    .verb = "Restoring",
                                    .links = LinkRule::fail,
                                    .ownership = &ownership,
                                    .recorded = recorded.get(),
                                    .newer = request.replace_newer ? NewerDestination::replaced
                                                                   : NewerDestination::kept};
        std::vector<FolderCopy> folder_copies = restore_copies(request, target, data, tally);
        // The profile's own folder, where its loose files go.
        const CopyPlace root = request.into_folder ? CopyPlace(target) : profile_place(request.users_root, target);
        if (has_parts) {
            for (const SetPart& part : parts) {
                if (part.record != index || tally.stopped()) continue;
                const CopyPlace to = destination_of(part, folder_copies, root, request.into_folder.has_value());
                const std::string what = part.folder.empty() ? "Loose Files" : part.folder;
                const std::string shown = path_text(part.folder.empty() ? part.below_data.filename()
                                                                        : path_from_text(part.folder) / part.below_folder);
                tally.copy_item(place.name + ":" + shown, doing("Restoring", place.name + " - " + shown),
                                set_place(set, data / part.below_data), to, copy.options());
                if (recorded && !tally.stopped()) {
                    fail_unmet_files(tally, *recorded, set, data / part.below_data, to.path(), place.name + " - " + what);
                }
            }
            owners_skipped = owners_skipped || ownership.owners_skipped();
            continue;
        }
        const std::vector<std::string>& included = record.included_profile_folders;
        for (FolderCopy& folder : folder_copies) {
            folder.recorded = std::find(included.begin(), included.end(), folder.name) != included.end();
        }
        const ItemChoice& items = request.items_of(place.data.filename());
        leave_out_by_choice(folder_copies, items);
        const std::vector<const FolderCopy*> restored = copy_profile_folders(tally, copy, folder_copies);
        const Path loose_dir = data / path_from_text(LOOSE_PROFILE_FILES_DIR);
        if (items.loose_files) {
            // A loose-files folder that holds only folders still counts as restored.
            const bool loose_present = path_exists(set / loose_dir) && !list_folder(set / loose_dir).empty();
            copy_loose_files(tally, copy, loose_files_in_set(set / data), loose_present, set_place(set, loose_dir), root);
        } else {
            leave_out_loose_files(tally, copy);
        }
        // What the record names and the set no longer held (a file removed from it, a set
        // deleted while it was read) was not restored: the set is damaged.
        if (recorded && !tally.stopped()) {
            for (const FolderCopy* folder : restored) {
                fail_unmet_files(tally, *recorded, set, folder->from.below, folder->to.path(), place.name);
            }
            if (items.loose_files) fail_unmet_files(tally, *recorded, set, loose_dir, target, place.name);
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
