#include "env/folder_listing.h"

#include "env/errors.h"

namespace vellmorn {

namespace fs = std::filesystem;

std::vector<Path> list_folder(const Path& folder) {
    std::vector<Path> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    if (ec) throw_os_error(ec, "Could not list folder", folder);
    return entries;
}

}  // namespace vellmorn
