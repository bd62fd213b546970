#pragma once
// Whether a copied file still holds the same bytes as its original, reading the copy in
// full either way, so that a copy that cannot be read is found.

#include "env/file_reading.h"
#include "env/path.h"

#include <cstddef>
#include <vector>

namespace vellmorn {

class ContentComparer {
public:
    ContentComparer();

    // True when both files hold the same bytes. The copy is read to its end even after a
    // difference; the original only as far as it matches. Raises OsError naming the file
    // that could not be opened or read.
    bool same_content(ReadOnlyFile& original, ReadOnlyFile& copy);

    // Reads the file to its end. Raises OsError when it cannot be read.
    void read_in_full(ReadOnlyFile& file);

private:
    std::vector<std::byte> copy_buffer_;
    std::vector<std::byte> original_buffer_;
};

}  // namespace vellmorn
