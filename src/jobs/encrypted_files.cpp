#include "jobs/encrypted_files.h"

#include "env/errors.h"
#include "env/folder_chain.h"

namespace vellmorn {

namespace {

class Search {
public:
    explicit Search(std::chrono::steady_clock::time_point deadline) : deadline_(deadline) {}

    // Whether the folder chain is at, or one below it, holds an encrypted file.
    EncryptedFiles in(platform::FolderChain& chain) {
        if (std::chrono::steady_clock::now() >= deadline_) return EncryptedFiles::unknown;
        const auto entries = chain.list();
        if (!entries) return EncryptedFiles::none;
        for (const platform::FolderEntry& entry : *entries) {
            if (entry.kind == platform::EntryKind::file && (entry.attributes & platform::ATTRIBUTE_ENCRYPTED) != 0) {
                return EncryptedFiles::some;
            }
        }
        for (const platform::FolderEntry& entry : *entries) {
            if (entry.kind != platform::EntryKind::folder) continue;
            try {
                chain.enter(entry.name, false);
            } catch (const OsError&) {
                continue;
            }
            const EncryptedFiles found = in(chain);
            try {
                chain.leave();
            } catch (const OsError&) {
                return EncryptedFiles::unknown;  // the folder above moved: what is left is not searched
            }
            if (found != EncryptedFiles::none) return found;
        }
        return EncryptedFiles::none;
    }

private:
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace

EncryptedFiles find_encrypted_files(const std::vector<Path>& tops, std::chrono::steady_clock::duration time) {
    Search search(std::chrono::steady_clock::now() + time);
    for (const Path& top : tops) {
        try {
            platform::FolderChain chain(top, false);
            if (const EncryptedFiles found = search.in(chain); found != EncryptedFiles::none) return found;
        } catch (const OsError&) {
            // A profile that cannot be opened holds nothing this backup could copy.
        }
    }
    return EncryptedFiles::none;
}

}  // namespace vellmorn
