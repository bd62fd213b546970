#include "backupset/set_space.h"

#include "backupset/set_layout.h"
#include "copy/file_record.h"
#include "env/folder_chain.h"
#include "env/folder_listing.h"

#include <unordered_map>

namespace vellmorn {

namespace {

class Measure {
public:
    explicit Measure(const CancelFlag* cancel) : control_{.cancel = cancel, .observer = nullptr} {}

    void folder(platform::FolderChain& chain) {
        control_.check_cancel();
        for (const platform::FolderEntry& entry : list_entries(chain)) {
            if (entry.kind == platform::EntryKind::folder) {
                chain.enter(entry.name, false);
                folder(chain);
                chain.leave();
            } else if (entry.kind == platform::EntryKind::file) {
                file(chain.stored_file(entry.name), !is_set_own_file(chain, entry.name));
            }
        }
    }

    SetSpace result() const {
        SetSpace space = space_;
        for (const auto& [id, shared] : shared_) {
            space.bytes += shared.size;
            if (shared.names_here >= shared.names) space.bytes_only_here += shared.size;
        }
        return space;
    }

private:
    struct Shared {
        std::uint64_t size;
        std::uint64_t names;
        std::uint64_t names_here = 0;
    };

    // The manifest and the record take space, but are not among the files a person backed up.
    static bool is_set_own_file(const platform::FolderChain& chain, const Path& name) {
        if (chain.depth() != 0) return false;
        const std::string text = path_text(name);
        return text == MANIFEST_NAME || text == FILE_RECORD_NAME;
    }

    void file(const platform::FolderChain::StoredFile& stored, bool counted) {
        if (counted) ++space_.files;
        // A file whose identity is unknown cannot be matched with its other names: it counts whole.
        if (stored.names <= 1 || !stored.id.known()) {
            space_.bytes += stored.size;
            space_.bytes_only_here += stored.size;
            return;
        }
        // Only files with other names are kept, until all of them are known.
        ++shared_.try_emplace(stored.id, Shared{stored.size, stored.names}).first->second.names_here;
    }

    CopyControl control_;
    SetSpace space_;
    std::unordered_map<FileId, Shared, FileIdHash> shared_;
};

}  // namespace

SetSpace measure_set(const Path& set, const CancelFlag* cancel) {
    platform::FolderChain chain(set, false);
    Measure measure(cancel);
    measure.folder(chain);
    return measure.result();
}

}  // namespace vellmorn
