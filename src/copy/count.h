#pragma once
// The counting pass that sizes the progress bar: the files a copy would copy or attempt.

#include "copy/copy_engine.h"

#include <cstddef>

namespace vellmorn {

// The number of files a copy of path under mode would copy or attempt.
std::size_t count_files_in_path(const Path& path, CopyMode mode = CopyMode::general,
                                const ExcludedFolder& excluded = std::nullopt);

}  // namespace vellmorn
