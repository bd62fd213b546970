#pragma once
// Where a user's own settings put the six standard folders: the system's answer for the
// user running the program, or the settings kept in another profile. One header, one
// implementation file per kind of system (folder_record_posix.cpp, folder_record_win32.cpp).

#include "env/path.h"
#include "env/profile_folders.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vellmorn::platform {

// One folder as the settings name it.
struct RecordedFolder {
    // Where the settings put it; nullopt when they name no place of their own.
    std::optional<Path> place = std::nullopt;
    // Why the value names no usable folder ("" when it does).
    std::string unreadable = {};
};

struct FolderRecord {
    std::array<RecordedFolder, PROFILE_FOLDERS.size()> folders;  // in PROFILE_FOLDERS order
    // The user's OneDrive folders the settings name, and on Windows every folder a cloud
    // provider registered as the user's sync root (Dropbox, iCloud, Box): treated alike.
    std::vector<Path> onedrive_roots;
};

// The running user's, as the system answers for them; profile is their profile folder.
// POSIX: user-dirs.dirs in XDG_CONFIG_HOME (else profile/.config), $HOME being profile.
// Windows: SHGetKnownFolderPath, and the OneDrive folders of the environment and HKCU.
// Raises OsError when the settings exist but cannot be read.
FolderRecord own_folder_record(const Path& profile);

// The settings kept for another profile, read only: POSIX profile/.config/user-dirs.dirs;
// Windows the profile's User Shell Folders, from HKEY_USERS while its user is logged in,
// else from its NTUSER.DAT. nullopt when the profile keeps none. Raises OsError when it
// keeps settings that cannot be read.
std::optional<FolderRecord> profile_folder_record(const Path& profile);

}  // namespace vellmorn::platform
