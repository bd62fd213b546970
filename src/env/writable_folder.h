#pragma once
// A folder that files are to be written into, tried before any work starts, so that a
// folder that takes no files fails at once rather than after the user was asked to go on.

#include "env/path.h"

namespace vellmorn {

// Creates the folder with every missing parent, as ensure_folder does, then creates and
// removes an empty file of a name of its own in it. Raises OsError with the system's
// message and the folder's path when the folder cannot be made or takes no file.
void ensure_writable_folder(const Path& folder);

}  // namespace vellmorn
