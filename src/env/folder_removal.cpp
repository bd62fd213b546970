#include "env/folder_removal.h"

#include "env/folder_listing.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace vellmorn {

namespace {

// Removes everything in the folder that chain is at; true when nothing stayed.
bool empty_folder(platform::FolderChain& chain, RemovalWatch& watch) {
    std::vector<platform::FolderEntry> listing;
    try {
        listing = list_entries(chain);
    } catch (const OsError& error) {
        watch.not_removed(error, true);
        return false;
    }
    bool emptied = true;
    for (const platform::FolderEntry& entry : listing) {
        const bool folder = entry.kind == platform::EntryKind::folder;
        if (folder) {
            try {
                chain.enter(entry.name, false);
            } catch (const OsError& error) {
                watch.not_removed(error, true);
                emptied = false;
                continue;
            }
            // What is mounted here belongs to another drive (or, bind-mounted, to a folder
            // elsewhere): nothing of it is removed, and the folder stays with it.
            if (!chain.on_top_mount()) {
                const Path mounted = chain.path();
                chain.leave();
                watch.not_removed(OsError(another_mount_error(), "Will not remove what is mounted on", mounted), true);
                emptied = false;
                continue;
            }
            const bool inner_emptied = empty_folder(chain, watch);
            // Raises when the folder above is no longer the one entered from: nothing more
            // is removed then.
            chain.leave();
            if (!inner_emptied) {
                emptied = false;
                continue;
            }
        }
        platform::FolderChain::StoredFile stored{};
        try {
            // Read before it goes: whether it was the file's last name.
            if (!folder) stored = chain.stored_file(entry.name);
            platform::remove_entry(chain, entry.name);
        } catch (const OsError& error) {
            watch.not_removed(error, folder);
            emptied = false;
            continue;
        }
        if (!folder) watch.removed_file(stored);
    }
    return emptied;
}

}  // namespace

bool remove_folder_tree(const Path& folder, RemovalWatch& watch) {
    std::optional<platform::FolderChain> chain;
    try {
        chain.emplace(folder, false);
    } catch (const OsError& error) {
        watch.not_removed(error, true);
        return false;
    }
    const bool emptied = empty_folder(*chain, watch);
    chain.reset();  // an open folder cannot be removed everywhere
    if (!emptied) return false;
    std::error_code ec;
    std::filesystem::remove(folder, ec);
    if (ec) {
        watch.not_removed(OsError(ec, "Could not remove folder", folder), true);
        return false;
    }
    return true;
}

void remove_folder_tree(const Path& folder) {
    class FirstFailure final : public RemovalWatch {
    public:
        void removed_file(const platform::FolderChain::StoredFile&) override {}
        void not_removed(const OsError& error, bool) override {
            if (!first) first.emplace(error);
        }
        std::optional<OsError> first;
    } watch;
    remove_folder_tree(folder, watch);
    if (watch.first) throw *watch.first;
}

}  // namespace vellmorn
