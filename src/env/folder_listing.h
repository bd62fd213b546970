#pragma once

#include "env/path.h"

#include <vector>

namespace vellmorn {

// The entries of a folder in the platform's listing order. Raises OsError when the folder
// cannot be listed.
std::vector<Path> list_folder(const Path& folder);

}  // namespace vellmorn
