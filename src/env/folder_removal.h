#pragma once
// Removing a folder tree: a set that a stopped backup leaves, or a backup set a person
// deletes.

#include "env/errors.h"
#include "env/folder_chain.h"
#include "env/path.h"

namespace vellmorn {

// Hears a removal entry by entry.
class RemovalWatch {
public:
    // A file or link removed; stored is what it was just before.
    virtual void removed_file(const platform::FolderChain::StoredFile& stored) = 0;
    // What could not be removed, and why: a file or link, or a folder that could not be
    // opened, listed or removed. The removal goes on with the rest; a folder that keeps
    // something is not tried.
    virtual void not_removed(const OsError& error, bool folder) = 0;

protected:
    ~RemovalWatch() = default;
};

// Removes folder and all it holds, deepest first, working from open folders: never
// through a link (a link is removed, not what it leads to), and never into a folder on
// another mount than folder's (another drive, or a folder bind-mounted from elsewhere),
// which stays untouched and goes to watch with another_mount_error(). Read-only files go as
// well. Goes on past what cannot be removed and tells watch; true when folder is gone.
// Raises what watch raises.
bool remove_folder_tree(const Path& folder, RemovalWatch& watch);

// The same, raising the first failure as OsError once the rest is removed.
void remove_folder_tree(const Path& folder);

}  // namespace vellmorn
