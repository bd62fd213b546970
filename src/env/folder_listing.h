#pragma once

#include "env/folder_chain.h"
#include "env/path.h"

#include <vector>

namespace vellmorn {

// The entries of a folder in the platform's listing order. Raises OsError when the folder
// cannot be listed.
std::vector<Path> list_folder(const Path& folder);

// The entries of the folder chain is at, in the platform's listing order. Raises OsError
// when they cannot be listed completely.
std::vector<platform::FolderEntry> list_entries(const platform::FolderChain& chain);

// The names of the files directly in folder (links to anything but a folder included, as
// files that a copy then refuses), in listing order, read from the open folder: on Windows
// also names the system's path rules would change ("name.", "name ", "con.txt"). Raises
// OsError when the folder cannot be opened or listed.
std::vector<Path> file_names_in(const Path& folder);

}  // namespace vellmorn
