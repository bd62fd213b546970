#include "copy/partial_file.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

namespace vellmorn {

namespace {

// Keeps the temporary name within the 255 units that file systems allow for a name.
constexpr std::size_t MAX_KEPT_NAME = 200;

constexpr std::string_view PARTIAL_MARKER = ".vellmorn-partial-";
constexpr std::string_view ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789";
// The tag: random characters, then a seal computed from them. A name that only looks like
// a temporary file (a user's ".plan.vellmorn-partial-abc123") has no seal that matches:
// about one chance in two billion for a name made up by hand.
constexpr std::size_t RANDOM_LENGTH = 6;
constexpr std::size_t SEAL_LENGTH = 6;
constexpr std::size_t TAG_LENGTH = RANDOM_LENGTH + SEAL_LENGTH;

// FNV-1a over the random part and this program's own words, written in the alphabet.
std::string seal(std::string_view random) {
    std::uint64_t hash = 14695981039346656037ULL;
    const auto mix = [&hash](std::string_view text) {
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ULL;
        }
    };
    mix("Vellmorn temporary file ");
    mix(random);
    std::string out(SEAL_LENGTH, ' ');
    for (char& c : out) {
        c = ALPHABET[hash % ALPHABET.size()];
        hash /= ALPHABET.size();
    }
    return out;
}

std::string random_tag() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, ALPHABET.size() - 1);
    std::string tag(RANDOM_LENGTH, ' ');
    for (char& c : tag) c = ALPHABET[pick(generator)];
    return tag + seal(tag);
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
    const std::string_view tag = tail.substr(PARTIAL_MARKER.size());
    return tag.substr(RANDOM_LENGTH) == seal(tag.substr(0, RANDOM_LENGTH));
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
