#pragma once
// Sets a folder's last modification time, for tests of the catalogue, which orders sets by it.
// std::filesystem cannot do this for folders on Windows (mingw's implementation opens
// the path the way only a file can be opened).

#include "env/path.h"

#include <chrono>

namespace vellmorn::testing {

void set_folder_time(const Path& folder, std::chrono::sys_seconds time);

}  // namespace vellmorn::testing
