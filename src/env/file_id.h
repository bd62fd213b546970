#pragma once
// The identity of a file or folder, which tells two names of one folder apart from two
// folders: device and inode on POSIX, volume serial and 128-bit file id on Windows (64-bit
// indexes are not unique on ReFS). Some network shares give every file the id 0: such an
// identity is unknown and matches nothing, not even itself, so that no folder is taken
// for one already visited and no file for one already written.

#include "env/path.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace vellmorn {

struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::uint64_t index_high = 0;  // the upper half of a Windows file id; 0 elsewhere

    bool known() const { return index != 0 || index_high != 0; }
    friend bool operator==(const FileId& a, const FileId& b) {
        return a.known() && b.known() && a.volume == b.volume && a.index == b.index && a.index_high == b.index_high;
    }
};

// For sets and maps of known identities only: an unknown one equals nothing, itself
// included, and has no place there.
struct FileIdHash {
    std::size_t operator()(const FileId& id) const {
        return std::hash<std::uint64_t>{}((id.index_high * 31 + id.index) * 31 + id.volume);
    }
};

// Following links; nothing when the path cannot be opened. Implemented in the platform
// files.
std::optional<FileId> file_id(const Path& path);

}  // namespace vellmorn
