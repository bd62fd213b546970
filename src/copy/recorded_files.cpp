/*
 * Loads a set's record into a table keyed by path hash, marks entries as callers meet them, then
 * names the unmarked ones. The table keeps no paths, so unmet reads the record a second time to
 * recover them. It is meaningful only once the lookups are done.
 */
#include "copy/recorded_files.h"

#include "env/folder_chain.h"
#include "env/path_text.h"

#include <functional>

namespace vellmorn {

namespace {

std::uint64_t key_hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

constexpr char SEPARATOR = NATIVE_PATH_STYLE == PathStyle::windows ? '\\' : '/';

bool under(std::string_view path, std::string_view prefix) {
    if (prefix.empty()) return true;
    // The separator test holds the prefix to whole names: "a" takes "a" plus separator plus "b",
    // but neither "ab" nor "a" itself.
    return path.size() > prefix.size() && path.substr(0, prefix.size()) == prefix && path[prefix.size()] == SEPARATOR;
}

// A set's record is read whole, whatever the set holds now: one that lost most of its
// files is what a check must tell of. This bounds only what stands in a record's place.
constexpr std::uint64_t RECORD_LIMIT = std::uint64_t{256} << 20;

}  // namespace

RecordedFiles::RecordedFiles(const Path& set) {
    const platform::FolderChain folder(set, false);
    read_ = read_file_record(folder, RECORD_LIMIT, [&](const RecordedFile& file) {
        // Built in place by operator[], since the atomic member can be neither copied nor moved.
        Entry& entry = files_[key_hash(file.path)];
        entry.size = file.size;
        entry.checksum = file.checksum;
        bytes_ += file.size;
    });
}

std::optional<RecordedFiles::Expected> RecordedFiles::meet(std::string_view key) const {
    const auto found = files_.find(key_hash(key));
    if (found == files_.end()) return std::nullopt;
    // Relaxed order is enough: size and checksum do not change after construction, so the flag
    // publishes no other data.
    found->second.met.store(true, std::memory_order_relaxed);
    return Expected{.size = found->second.size, .checksum = found->second.checksum};
}

std::vector<std::string> RecordedFiles::unmet(const Path& set, std::string_view prefix) const {
    std::vector<std::string> paths;
    const platform::FolderChain folder(set, false);
    read_file_record(folder, RECORD_LIMIT, [&](const RecordedFile& file) {
        if (!under(file.path, prefix)) return;
        const auto found = files_.find(key_hash(file.path));
        if (found != files_.end() && !found->second.met.load(std::memory_order_relaxed)) {
            paths.emplace_back(file.path);
        }
    });
    return paths;
}

std::string record_key(const Path& relative) {
    std::string key;
    for (const Path& name : relative) {
        if (!key.empty()) key += SEPARATOR;
        key += path_text(name);
    }
    return key;
}

}  // namespace vellmorn
