#pragma once
// What the program asks of the system by path or of the process, where POSIX and Windows
// differ: environment variables, the home folder, the running executable, a path's final
// form, folders made by path, elevation, an empty file made by path, and showing a folder
// on the desktop. One header, two implementation files (platform_posix.cpp,
// platform_win32.cpp) chosen by CMake. What is done inside open folders has its own layer
// (folder_chain.h), and so has what is done with the bytes and metadata of open files
// (file_data.h).

#include "env/path.h"

#include <optional>
#include <string>
#include <system_error>

namespace vellmorn::platform {

// An environment variable as text; nullopt when it is not set.
std::optional<std::string> get_env(const char* name);

// The home directory used when USERPROFILE is unset: HOME or the password database on
// POSIX, HOMEDRIVE followed by HOMEPATH on Windows; nullopt when there is none.
std::optional<Path> home_directory();

// The running executable's path as the system reports it (not yet resolved).
Path executable_path();

// The absolute final path of an existing path: links and junctions followed, on Windows
// the long, on-disk-cased name with mapped drives turned into UNC paths. nullopt when
// the path does not exist or cannot be opened.
std::optional<Path> final_path(const Path& path);

// Creates the folder path in its existing parent folder; owner_only lets nobody but its
// owner open it (on Windows its owner, the administrators and the system), from the first
// moment on. Returns false when the name is taken already (by a folder, a file or anything
// else); raises OsError with the system's own error for any other failure.
bool create_folder(const Path& path, bool owner_only = false);

// Creates the folder path with every missing parent, each by the system's own call, so that
// a failure carries the system's own error; an existing folder is fine. Raises OsError (no
// such drive, access denied, a file in the way); on Windows it names the folder on the way
// that could not be made.
void create_folders(const Path& path);

// The folder of the user's own data that stays on this computer: %LOCALAPPDATA% on Windows,
// XDG_STATE_HOME (else ~/.local/state) elsewhere.
Path local_data_folder();

// Whether this process runs with powers beyond its user's: root on POSIX, an elevated
// administrator on Windows (IsUserAnAdmin). The one question of elevation the program asks.
bool is_elevated();

// Whether the system calls an elevated user an administrator (Windows); the window speaks
// of running as Administrator only there.
bool has_administrators();

// Creates an empty file where nothing has that name yet, and closes it; the system's error
// when it could not (is_name_taken when the name was taken), none on success.
std::error_code create_new_file(const Path& path);

// Asks the desktop to show the folder, without waiting. Raises std::runtime_error when
// there is no program to ask (POSIX: no xdg-open on PATH); a failure of that program
// itself is not seen.
void open_in_file_manager(const Path& path);

}  // namespace vellmorn::platform
