#pragma once
// How much a backup set holds, and how much of that no other place shares: a file that
// hard links give names in other sets (linked sets) stays on the disk when this set goes.

#include "env/copy_control.h"
#include "env/path.h"

#include <cstdint>

namespace vellmorn {

struct SetSpace {
    std::uint64_t files = 0;  // file names, links not counted
    std::uint64_t bytes = 0;  // each file once, however many names it has in the set
    // Files whose every name lies in the set: what deleting the set frees.
    std::uint64_t bytes_only_here = 0;

    friend bool operator==(const SetSpace&, const SetSpace&) = default;
};

// Walks set from open folders, never through a link. Raises OsError when a folder or
// file in it cannot be read, and CopyCancelled when cancel asks to stop.
SetSpace measure_set(const Path& set, const CancelFlag* cancel = nullptr);

}  // namespace vellmorn
