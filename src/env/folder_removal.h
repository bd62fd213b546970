#pragma once
// Removing a folder that this program made, with everything in it.

#include "env/path.h"

namespace vellmorn {

// Removes folder and all it holds, deepest first, never following a link (a link is
// removed, not what it leads to). Read-only files go as well. Raises OsError at the
// first entry that cannot be removed.
void remove_folder_tree(const Path& folder);

}  // namespace vellmorn
