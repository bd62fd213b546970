#include "copy/partial_file.h"


#include <algorithm>
#include <random>
#include <string>

namespace vellmorn {

namespace {

// Keeps the temporary name within the 255 units that file systems allow for a name.
constexpr std::size_t MAX_KEPT_NAME = 200;

constexpr std::string_view PARTIAL_MARKER = ".vellmorn-partial-";
constexpr std::size_t TAG_LENGTH = 6;

std::string random_tag() {
    static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(ALPHABET) - 2);
    std::string tag(TAG_LENGTH, ' ');
    for (char& c : tag) c = ALPHABET[pick(generator)];
    return tag;
}

}  // namespace

Path partial_file_name(const Path& name) {
    const Path::string_type& full = name.native();
    const std::string marker = std::string(PARTIAL_MARKER) + random_tag();
    Path::string_type partial;
    partial.reserve(1 + std::min(full.size(), MAX_KEPT_NAME) + marker.size());
    partial.push_back('.');
    partial.append(full, 0, MAX_KEPT_NAME);
    partial.append(marker.begin(), marker.end());
    return Path(std::move(partial));
}

bool is_partial_file_name(std::string_view name) {
    const std::size_t suffix = PARTIAL_MARKER.size() + TAG_LENGTH;
    // "." + at least one character of the name + marker + tag.
    if (name.size() < 2 + suffix || name.front() != '.') return false;
    const std::string_view tail = name.substr(name.size() - suffix);
    if (!tail.starts_with(PARTIAL_MARKER)) return false;
    return std::all_of(tail.begin() + static_cast<std::ptrdiff_t>(PARTIAL_MARKER.size()), tail.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

void remove_partial_files(const platform::FolderChain& folder) {
    const auto listing = folder.list();
    if (!listing) return;
    for (const platform::FolderEntry& entry : *listing) {
        if (entry.kind == platform::EntryKind::file && is_partial_file_name(native_name_text(entry.name))) {
            platform::remove_file_quietly(folder, entry.name);
        }
    }
}

}  // namespace vellmorn
