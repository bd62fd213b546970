#pragma once
// The layout of a backup set: its folder's name, the folders inside it, its manifest.

#include "backupset/local_time.h"
#include "env/path.h"

#include <optional>
#include <string>
#include <string_view>

namespace vellmorn {

inline constexpr std::string_view MANIFEST_NAME = "backup_manifest.json";

// Set folder prefixes.
inline constexpr std::string_view PROFILE_BACKUP_PREFIX = "profile_backup";
inline constexpr std::string_view ALL_PROFILES_BACKUP_PREFIX = "all_profiles_backup";
inline constexpr std::string_view CHROME_BACKUP_PREFIX = "chrome_backup";

// Folders inside a set.
inline constexpr std::string_view PROFILES_DIR = "Profiles";
inline constexpr std::string_view PROFILE_FOLDERS_DIR = "ProfileFolders";
inline constexpr std::string_view LOOSE_PROFILE_FILES_DIR = "LooseProfileFiles";
inline constexpr std::string_view CHROME_USER_DATA_DIR = "ChromeUserData";

// backup_type values.
inline constexpr std::string_view PROFILE_BACKUP_TYPE = "profile";
inline constexpr std::string_view CHROME_BACKUP_TYPE = "chrome_only";

// "{prefix}_{stamp}".
std::string set_folder_name(std::string_view prefix, const LocalTime& time);

// The parts of a name that set_folder_name or create_backup_set gives: a prefix, "_", a
// stamp (2025-03-07_14-05-09), and maybe "_2", "_3", ...
struct SetFolderName {
    std::string_view prefix;
    std::string_view stamp;
};
std::optional<SetFolderName> parse_set_folder_name(std::string_view name);

// Whether name is one set_folder_name or create_backup_set gives. A set still being
// written has no manifest yet; its name tells it.
inline bool is_set_folder_name(std::string_view name) { return parse_set_folder_name(name).has_value(); }

// Creates a new set folder in the existing backup root and returns it: set_folder_name(prefix,
// time), or when an entry of that name exists (a backup of the same kind in the same second)
// the first free of that name followed by "_2", "_3", ... owner_only: a set that holds other
// users' files, which only its owner may open. Raises OsError when it cannot be created.
Path create_backup_set(const Path& backup_root, std::string_view prefix, const LocalTime& time,
                       bool owner_only = false);

// The profile path's last component with every space replaced by "_". Two profiles may
// share it ("John Smith", "John_Smith"); create_profile_data_folder keeps them apart.
std::string sanitize_profile_folder_name(const Path& profile_path);

struct ProfileRecord;
// The data folder of the profile record in its set, as a path inside the set: the one it
// names, else (every set made before names were kept apart, and every profile that kept
// its name) the sanitized name of its path.
Path profile_data_in_set(const ProfileRecord& record);

// Creates the data folder of one profile in a set's Profiles folder and returns it: the
// sanitized name, or when an earlier profile of the set took it, the first free of that
// name followed by "_2", "_3", ... Raises OsError when it cannot be created.
Path create_profile_data_folder(const Path& profiles_folder, const Path& profile_path);

// Whether name is a single folder name (not empty, ".", ".." or a path), as a manifest may
// give for a profile's data folder.
bool is_plain_folder_name(std::string_view name);

}  // namespace vellmorn
