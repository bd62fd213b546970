/*
 * Lists a folder either by path through std::filesystem or through an open FolderChain, whose
 * entries file_names_in filters by kind; a failed listing raises an error instead of returning
 * partial results.
 */
#include "env/folder_listing.h"

#include "env/errors.h"

namespace vellmorn {

namespace fs = std::filesystem;

std::vector<Path> list_folder(const Path& folder) {
    std::vector<Path> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A failed open or increment sets ec and ends the loop just as the last entry does, so the
    // check below must come before entries is returned.
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    if (ec) throw_os_error(ec, "Could not list folder", folder);
    return entries;
}

std::vector<platform::FolderEntry> list_entries(const platform::FolderChain& chain) {
    auto listing = chain.list();
    // The system's last error is the listing's.
    if (!listing) throw_os_error(last_os_error(), "Could not list folder", chain.path());
    // Without the move, returning the dereferenced result would copy the whole vector.
    return std::move(*listing);
}

std::vector<Path> file_names_in(const Path& folder) {
    const platform::FolderChain chain(folder, false);
    std::vector<Path> names;
    for (const platform::FolderEntry& entry : list_entries(chain)) {
        if (entry.kind == platform::EntryKind::file || entry.kind == platform::EntryKind::link_to_other) {
            names.push_back(entry.name);
        }
    }
    return names;
}

}  // namespace vellmorn
