#pragma once
// Yes/no questions about a path. Each answers false when the question itself fails
// (access denied, say); the existence, file and folder tests follow symbolic links, so a
// dangling link does not exist. Named apart from std::filesystem's own, which
// argument-dependent lookup would otherwise make ambiguous.

#include "env/path.h"

namespace vellmorn {

bool path_exists(const Path& path);
bool is_file(const Path& path);
bool is_folder(const Path& path);
bool is_link(const Path& path);

}  // namespace vellmorn
