#include "env/folder_removal.h"

#include "env/errors.h"
#include "env/folder_chain.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace vellmorn {

namespace {

void remove_entry(const Path& path, const char* action) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) throw OsError(ec, action, path);
}

}  // namespace

void remove_folder_tree(const Path& folder) {
    std::unique_ptr<platform::FolderChain> opened;
    std::optional<std::vector<platform::FolderEntry>> listing;
    try {
        opened = std::make_unique<platform::FolderChain>(folder, false);
        listing = opened->list();
    } catch (const OsError&) {
        listing.reset();
    }
    if (!listing) {
        remove_entry(folder, "Could not remove folder");
        return;
    }
    for (const platform::FolderEntry& entry : *listing) {
        const Path path = folder / entry.name;
        switch (entry.kind) {
        case platform::EntryKind::folder:
            remove_folder_tree(path);
            break;
        case platform::EntryKind::file:
            // Clears a read-only mark first where the system refuses to remove such a file.
            platform::remove_file_quietly(*opened, entry.name);
            if (std::error_code ec; std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
                remove_entry(path, "Could not remove file");
            }
            break;
        case platform::EntryKind::link_to_folder:
        case platform::EntryKind::link_to_other:
            remove_entry(path, "Could not remove link");
            break;
        }
    }
    opened.reset();  // an open folder cannot be removed everywhere
    remove_entry(folder, "Could not remove folder");
}

}  // namespace vellmorn
