#pragma once
// Facts about the machine and the user that every operation starts from. Nothing is
// cached: each call asks the system afresh.

#include "env/path.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vellmorn {

// Folder names under the users root that are not user profiles (exact, case-sensitive).
inline constexpr std::array<std::string_view, 7> EXCLUDED_SYSTEM_PROFILE_NAMES{
    "Public", "Default", "defaultuser0", "defaultuser100000", "WDAGUtilityAccount", "All Users", "Default User"};

// Raised when neither USERPROFILE nor a home directory tells whose profile this is.
class UnknownProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The running executable, resolved.
Path get_app_path();

// The folder holding the running executable, resolved.
Path get_app_base_dir();

// USERPROFILE when set (empty means the current directory), else the home directory;
// resolved. Raises UnknownProfileError when there is neither.
Path get_current_user_profile();

// The program's own folder.
Path get_default_backup_location();

// The folder where this program keeps what it knows of the signed-in user on this computer
// (the log of scheduled runs): "Vellmorn" in the user's local data folder.
Path get_user_state_folder();

// Absolute and resolved: links and junctions followed; of a path that does not exist,
// the longest existing beginning is resolved and the rest appended unchanged.
Path resolve_path(const Path& path);

// Creates the folder with every missing parent; an existing folder is fine. Raises
// OsError for anything else (no such drive, access denied, a file in the way).
void ensure_folder(const Path& path);

// Shows an existing folder in the desktop's file manager. Raises std::runtime_error when the
// desktop has no program to show it with; a failure of that program is not seen.
void open_folder(const Path& path);

// Whether the program runs with powers beyond its user's: root on POSIX, an elevated
// administrator on Windows. It decides which links a copy may follow.
bool runs_elevated();

// The window's "Running as Administrator": runs_elevated() where the system has
// administrators (Windows), false on every other system.
bool is_admin();

// The profiles in users_root: its folders, a link to a folder included as the link, but the
// system names (EXCLUDED_SYSTEM_PROFILE_NAMES). None when users_root does not exist; raises
// OsError when it cannot be listed.
std::vector<Path> profiles_in(const Path& users_root);

// The user profiles, sorted by their lower-cased last component and never resolved: those in
// users_root, or when it is empty the machine's own (machine_profiles.h), which raises
// UnknownUsersRootError where the system names no folder for them.
std::vector<Path> get_all_user_profiles(const Path& users_root);

// The folder from which a job may follow the way to profile, as the system's own: users_root
// when given and profile lies in it; when it is empty, the system's (system_users_root_of).
// nullopt when neither holds profile.
std::optional<Path> users_root_of(const Path& users_root, const Path& profile);

}  // namespace vellmorn
