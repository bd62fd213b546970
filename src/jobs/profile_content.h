#pragma once
// Which profiles a profile backup takes, and what of each it counts and copies.

#include <string_view>
#include <vector>

#include "backupset/profile_scope.h"
#include "copy/copy_types.h"
#include "copy/count.h"
#include "env/path.h"

namespace vellmorn {

// Every user profile of the machine, or the logged-in profile alone.
std::vector<Path> get_target_profiles_for_backup(ProfileScope scope, const Path& current_user_profile);

// The files directly in the profile folder that the general file rule keeps, in listing
// order; empty when the folder cannot be listed.
std::vector<Path> get_loose_profile_files(const Path& profile_path);

// The files of the six standard folders plus the loose files, with their sizes.
FileCount count_profile_content_files(const Path& profile_path, const ExcludedFolder& excluded = std::nullopt,
                                      const CancelFlag* cancel = nullptr);

// The sum over the profiles.
FileCount count_total_profile_backup_files(const std::vector<Path>& profiles,
                                           const ExcludedFolder& excluded = std::nullopt,
                                           const CancelFlag* cancel = nullptr);

// Counted from the set's folders (not from its manifest). Raises OsError when the set's
// Profiles, ProfileFolders or LooseProfileFiles folder exists but cannot be listed.
FileCount count_total_profile_restore_files(const Path& backup_set, const CancelFlag* cancel = nullptr);

}  // namespace vellmorn
