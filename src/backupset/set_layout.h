#pragma once
// Naming and creating backup set folders.

#include "backupset/local_time.h"
#include "env/path.h"

#include <string>
#include <string_view>

namespace vellmorn {

// "{prefix}_{stamp}".
std::string set_folder_name(std::string_view prefix, const LocalTime& time);

// Creates (or reuses) root / set_folder_name(prefix, time) and returns it. Raises
// OsError when it cannot be created.
Path create_backup_set(const Path& backup_root, std::string_view prefix, const LocalTime& time);

// The profile path's last component with every space replaced by "_".
std::string sanitize_profile_folder_name(const Path& profile_path);

}  // namespace vellmorn
