#pragma once
// The platform layer: everything that differs between POSIX and Windows. One header,
// two implementation files (platform_posix.cpp, platform_win32.cpp) chosen by CMake.

#include "env/copy_control.h"
#include "env/path.h"

#include <optional>
#include <string>
#include <vector>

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

// Whether the process runs elevated (Windows: IsUserAnAdmin); false elsewhere.
bool is_admin();

// Asks the desktop to show the folder, without waiting. Raises std::runtime_error when
// there is no program to ask (POSIX: no xdg-open on PATH); a failure of that program
// itself is not seen.
void open_in_file_manager(const Path& path);

}  // namespace vellmorn::platform

namespace vellmorn::platform {

// What a folder listing tells about one entry. Only a link is followed, to tell a link to
// a folder from a link to anything else (or to nothing). Windows junctions are links.
enum class EntryKind { file, folder, link_to_folder, link_to_other };

struct FolderEntry {
    Path name;
    EntryKind kind;
};

// The entries of a folder in the order the system lists them, without "." and "..".
// nullopt when the folder cannot be listed completely.
std::optional<std::vector<FolderEntry>> list_folder(const Path& folder);

// Raises OsError when an existing file at path is one the system refuses to overwrite:
// on POSIX one the user may not write, on Windows one marked read-only, hidden or system.
void check_replaceable(const Path& path);

// Copies src (links followed) into a new file named temp: the content, then on POSIX the
// permission bits and the access and modification times, on Windows what the system's
// file copy carries. Returns false without touching anything when temp already exists;
// raises OsError on any other failure, and CopyCancelled when control asks to stop, after
// removing what it wrote. The bytes written go to control as they are written.
bool copy_to_new_file(const Path& src, const Path& temp, const CopyControl& control = {});

// Renames from to to, replacing an existing file at to in one step.
void replace_file(const Path& from, const Path& to);

// Removes a file if it can; failures are ignored.
void remove_file_quietly(const Path& path);

}  // namespace vellmorn::platform
