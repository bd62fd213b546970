#pragma once
// Which profiles a profile backup takes, and what of each it counts and copies.

#include "backupset/profile_scope.h"
#include "copy/copy_types.h"
#include "copy/count.h"
#include "env/known_folders.h"
#include "env/path.h"
#include "jobs/item_choice.h"
#include "jobs/jobs.h"

#include <string_view>
#include <vector>

namespace vellmorn {

// Every user profile (get_all_user_profiles: those in users_root, or the machine's when it is
// empty), or the logged-in profile alone. Raises JobError when the system names no folder of
// profiles.
std::vector<Path> get_target_profiles_for_backup(ProfileScope scope, const Path& current_user_profile,
                                                 const Path& users_root);

// The files directly in the profile folder that the general file rule keeps, in listing
// order; empty when the folder cannot be listed.
std::vector<Path> get_loose_profile_files(const Path& profile_path);

// The files of the six standard folders where they are (but one in OneDrive) plus the
// loose files, with their sizes; users_root as reading_place takes it.
FileCount count_profile_content_files(const KnownFolders& folders, const Path& users_root, const ItemChoice& items,
                                      const Exclusions& excluded = {}, const CancelFlag* cancel = nullptr);

// The sum over the profiles.
FileCount count_total_profile_backup_files(const std::vector<KnownFolders>& profiles, const Path& users_root,
                                           const ItemChoice& items, const Exclusions& excluded = {},
                                           const CancelFlag* cancel = nullptr);

// The files directly in the LooseProfileFiles folder of data, one profile's folder in a
// set; none when it has no such folder. Raises OsError when it cannot be listed.
std::vector<Path> loose_files_in_set(const Path& data);

// What a restore of one profile's folder data in a set takes: the files of its six
// folders and its loose files, with their sizes.
FileCount count_profile_data_in_set(const Path& data, const ItemChoice& items, const CancelFlag* cancel = nullptr);

// The sum over every profile folder of the request's set (not over its manifest's records),
// of what the request restores of each. Raises OsError when the set's Profiles folder or a
// LooseProfileFiles folder exists but cannot be listed.
FileCount count_total_profile_restore_files(const ProfileRestoreRequest& request, const CancelFlag* cancel = nullptr);

}  // namespace vellmorn
