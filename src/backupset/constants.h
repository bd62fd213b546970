#pragma once
// Fixed names of the program and of the backup set layout.

#include <array>
#include <string_view>

namespace vellmorn {

inline constexpr std::string_view APP_TITLE = "Vellmorn";
inline constexpr std::string_view APP_AUTHOR = "by Quenlor";
inline constexpr std::string_view APP_VERSION = "6.1";

inline constexpr std::string_view MANIFEST_NAME = "backup_manifest.json";

// The standard folders of a profile; this order governs copying, status lines, summary
// items and the manifest.
inline constexpr std::array<std::string_view, 6> PROFILE_FOLDERS{"Desktop",   "Documents", "Pictures",
                                                                 "Music",     "Downloads", "Videos"};

// Chrome's user data folder relative to a profile (joined with the platform separator
// by path_from_text).
inline constexpr std::string_view CHROME_RELATIVE_PATH = "AppData/Local/Google/Chrome/User Data";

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

inline constexpr std::string_view NO_BACKUP_SELECTED = "No backup selected.";

}  // namespace vellmorn
