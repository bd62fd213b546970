#pragma once
// The walk of a folder tree under a copy mode. Counting and copying both go through it,
// so they meet the same folders and files.

#include "copy/copy_engine.h"

namespace vellmorn {

class TreeVisitor {
public:
    // A folder whose listing succeeded, before any of its files; relative is its path
    // below the top folder (empty for the top folder itself).
    virtual void enter_folder(const Path& folder, const Path& relative) = 0;

    // A file entry of the folder entered last (folder), in listing order. taken is false
    // for a symbolic link and for a file that the mode's file rule skips. The full path
    // is left to visitors that need it: counting does not.
    virtual void file(const Path& folder, const Path& name, bool taken) = 0;

    // A folder that the walk meets but cannot list (denied, vanished): what it holds is
    // left out.
    virtual void unlistable_folder(const Path& folder) = 0;

protected:
    ~TreeVisitor() = default;
};

// Depth first, a folder before its contents, subfolders in listing order. Folders that
// cannot be listed are left out and told to the visitor. Subfolders that are symbolic links or that the
// mode's folder rule names are pruned (never the top folder), and so are the excluded
// folder and any folder already on the current path, which stops junction and bind-mount
// loops. Only the pending subfolders of the current path are held.
void walk_tree(const Path& top, CopyMode mode, const ExcludedFolder& excluded, TreeVisitor& visitor);

}  // namespace vellmorn
