#pragma once
// The counting pass that sizes the progress bar: the files a copy would copy or attempt,
// and their bytes.

#include "copy/copy_types.h"

#include <cstddef>
#include <cstdint>

namespace vellmorn {

struct FileCount {
    std::size_t files = 0;
    std::uint64_t bytes = 0;

    FileCount& operator+=(const FileCount& other) {
        files += other.files;
        bytes += other.bytes;
        return *this;
    }
};

// The size a file counts for, links followed; 0 when it cannot be read.
std::uint64_t counted_size(const Path& file);

// The files a copy of path under mode would copy or attempt, with their sizes. A stop
// asked for through cancel raises CopyCancelled.
FileCount count_files_in_path(const Path& path, CopyMode mode = CopyMode::general,
                              const Exclusions& excluded = {}, const CancelFlag* cancel = nullptr);

}  // namespace vellmorn
