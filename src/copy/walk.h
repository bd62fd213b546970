#pragma once
// The walk of a folder tree under a copy mode. Counting and copying both go through it,
// so they meet the same folders and files.

#include "copy/copy_types.h"
#include "env/folder_chain.h"

namespace vellmorn {

class TreeVisitor {
public:
    // A folder whose listing succeeded, before any of its files; folder is open at it. The
    // first is the top folder itself.
    virtual void enter_folder(const platform::FolderChain& folder) = 0;

    // The walk is done with the folder entered last below the top, and back in the one
    // above it.
    virtual void leave_folder() = 0;

    // A file entry of the folder entered last, in listing order. taken is false for a file
    // that the mode's file rule skips. The full path is left to visitors that need it:
    // counting does not.
    virtual void file(const platform::FolderChain& folder, const Path& name, bool taken) = 0;

    // A link in the folder entered last, never followed; to_folder when it leads to a
    // folder.
    virtual void link(const platform::FolderChain& folder, const Path& name, bool to_folder) = 0;

    // A file or folder of the folder entered last whose data lies only in the cloud: never
    // opened, entered or read. Only one the mode's rules would take.
    virtual void online_only(const platform::FolderChain& folder, const Path& name) = 0;

    // A folder that the walk meets but cannot list (denied, vanished, a name that is not a
    // plain name): what it holds is left out.
    virtual void unlistable_folder(const Path& folder) = 0;

protected:
    ~TreeVisitor() = default;
};

// Depth first from the folder that top is open at, a folder before its contents,
// subfolders in listing order, entering each relative to the open folder above it without
// following a link. Folders that cannot be listed are left out and told to the visitor.
// Subfolders that the mode's folder rule names are pruned, and so are the excluded folder
// and any folder already on the current path, which stops bind-mount loops. Only the
// pending subfolders of the current path are held. top ends where it began.
void walk_tree(platform::FolderChain& top, CopyMode mode, const Exclusions& excluded, TreeVisitor& visitor);

}  // namespace vellmorn
