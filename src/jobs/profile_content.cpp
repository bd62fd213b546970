/*
 * Chooses the profiles a backup takes and counts the files that a backup or a restore is to copy.
 * The backup side counts folders where KnownFolders places them, which may be outside the profile;
 * the restore side counts by the fixed folder names inside a set. Both pass over what the
 * ItemChoice leaves out, as the copy does, so that the totals fit the work. The cancel flag goes
 * down to the folder walks and is not looked at in the loops here.
 */
#include "jobs/profile_content.h"

#include "backupset/set_layout.h"
#include "copy/rules.h"
#include "env/environment.h"
#include "env/errors.h"
#include "env/folder_listing.h"
#include "env/machine_profiles.h"
#include "env/fs_queries.h"
#include "env/profile_folders.h"
#include "jobs/folder_copies.h"
#include "jobs/job_frame.h"

namespace vellmorn {

std::vector<Path> get_target_profiles_for_backup(ProfileScope scope, const Path& current_user_profile,
                                                 const Path& users_root) {
    // The single profile is given back as it came, without a look at whether it exists.
    if (scope != ProfileScope::all) return {current_user_profile};
    try {
        return get_all_user_profiles(users_root);
    } catch (const UnknownUsersRootError& error) {
        throw JobError(error.what());
    }
}

// An OsError on the way drops what was gathered and gives an empty list, not a partial one. The
// count and the copy each call this, so a file made between the two is copied without having been
// counted.
std::vector<Path> get_loose_profile_files(const Path& profile_path) {
    std::vector<Path> loose;
    try {
        for (const Path& name : file_names_in(profile_path)) {
            Path entry = profile_path / name;
            if (!should_skip_general_file(entry)) loose.push_back(std::move(entry));
        }
    } catch (const OsError&) {
        return {};
    }
    return loose;
}

FileCount count_profile_content_files(const KnownFolders& folders, const Path& users_root, const ItemChoice& items,
                                      const Exclusions& excluded, const CancelFlag* cancel) {
    FileCount count;
    for (const KnownFolder& folder : folders.folders) {
        // A folder in OneDrive adds nothing, even when the person chose it.
        if (folder.in_onedrive || !items.takes(folder.name)) continue;
        count +=
            count_files_in_path(reading_place(folders, users_root, folder).path(), CopyMode::general, excluded, cancel);
    }
    if (!items.loose_files) return count;
    for (const Path& loose : get_loose_profile_files(folders.profile)) {
        count += {.files = 1, .bytes = counted_size(loose)};
    }
    return count;
}

FileCount count_total_profile_backup_files(const std::vector<KnownFolders>& profiles, const Path& users_root,
                                           const ItemChoice& items, const Exclusions& excluded,
                                           const CancelFlag* cancel) {
    FileCount total;
    for (const KnownFolders& profile : profiles) {
        total += count_profile_content_files(profile, users_root, items, excluded, cancel);
    }
    return total;
}

// The look for the folder comes first so that a set without one gives an empty list, while a
// folder that cannot be listed still raises. Unlike get_loose_profile_files, no file rule is
// applied: whatever the set holds is taken.
std::vector<Path> loose_files_in_set(const Path& data) {
    const Path loose_dir = data / path_from_text(LOOSE_PROFILE_FILES_DIR);
    std::vector<Path> files;
    if (!path_exists(loose_dir)) return files;
    for (const Path& name : file_names_in(loose_dir)) files.push_back(loose_dir / name);
    return files;
}

FileCount count_profile_data_in_set(const Path& data, const ItemChoice& items, const CancelFlag* cancel) {
    FileCount count;
    const Path folders = data / path_from_text(PROFILE_FOLDERS_DIR);
    for (const std::string_view folder : PROFILE_FOLDERS) {
        if (!items.takes(folder)) continue;
        // No exclusions are passed, so files are counted whatever the backup's own exclusions
        // were.
        count += count_files_in_path(folders / path_from_text(folder), CopyMode::general, {}, cancel);
    }
    if (!items.loose_files) return count;
    for (const Path& loose : loose_files_in_set(data)) count += {.files = 1, .bytes = counted_size(loose)};
    return count;
}

FileCount count_total_profile_restore_files(const ProfileRestoreRequest& request, const CancelFlag* cancel) {
    FileCount total;
    const Path profiles = request.backup_set / path_from_text(PROFILES_DIR);
    if (!path_exists(profiles)) return total;
    for (const Path& profile : list_folder(profiles)) {
        // The choice is looked up by the folder's name in the set, which can differ from the
        // profile's own name. Stray files beside the profile folders are passed over.
        if (is_folder(profile)) total += count_profile_data_in_set(profile, request.items_of(profile.filename()), cancel);
    }
    return total;
}

}  // namespace vellmorn
