#pragma once
// For tests on Windows only: attributes and a reparse tag that every folder listing adds to
// the entries of a given name, as a cloud provider or the system would set them. Wine
// keeps no such attributes, so without this nothing could show how the program treats
// them. Implemented in listing_seam_win32.cpp; the program itself never adds any.

#include "env/path.h"

#include <cstdint>

namespace vellmorn::platform {

struct ListedAddition {
    std::uint32_t attributes = 0;
    std::uint32_t reparse_tag = 0;
};

// Every entry named name, in any folder, is listed with these attributes too and, when the
// tag is not 0, with this reparse tag.
void add_to_listing(const Path& name, ListedAddition addition);
void clear_listing_additions();

// What has been added for name: nothing in the program's own runs.
ListedAddition listing_addition(const Path& name);

}  // namespace vellmorn::platform
