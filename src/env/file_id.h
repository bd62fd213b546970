#pragma once
// The identity of a file or folder, which tells two names of one folder apart from two
// folders: device and inode on POSIX, volume serial and file index on Windows.

#include "env/path.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace vellmorn {

struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

struct FileIdHash {
    std::size_t operator()(const FileId& id) const { return std::hash<std::uint64_t>{}(id.index * 31 + id.volume); }
};

// Following links; nothing when the path cannot be opened. Implemented in the platform
// files.
std::optional<FileId> file_id(const Path& path);

}  // namespace vellmorn
