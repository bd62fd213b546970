#include "copy/rules.h"

#include "copy/partial_file.h"

#include <algorithm>
#include <string>

namespace vellmorn {

namespace {

constexpr std::string_view REGISTRY_TRANSACTION_PREFIX = "ntuser.dat{";

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& table, std::string_view name) {
    return std::find(table.begin(), table.end(), name) != table.end();
}

// The part of the name from its last "." on, unless that dot starts the name.
std::string_view extension_of(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot);
}

// The tables are ASCII, and no other character lower-cases into ASCII letters, so
// lower-casing ASCII alone decides a match.
std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// LevelDB keeps its write-ahead logs as "<digits>.log"; they hold user data that is not
// yet compacted into tables, so they are copied although other ".log" files are not.
bool is_leveldb_log(std::string_view name) {
    constexpr std::string_view suffix = ".log";
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) return false;
    const std::string_view digits = name.substr(0, name.size() - suffix.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_chrome_skipped_file(std::string_view name) {
    if (contains(CHROME_EXCLUDED_FILE_NAMES, name)) return true;
    const std::string_view extension = extension_of(name);
    if (extension.empty() || is_leveldb_log(name)) return false;
    return contains(CHROME_EXCLUDED_FILE_EXTENSIONS, lower_ascii(extension));
}

// Windows file names are case-insensitive, so there a profile name matches in any case;
// the tables are ASCII, so lower-casing ASCII decides. POSIX names match exactly.
template <std::size_t N>
bool contains_profile_name(const std::array<std::string_view, N>& table, std::string_view name) {
    if constexpr (NATIVE_PATH_STYLE == PathStyle::windows) {
        const std::string lower = lower_ascii(name);
        return std::any_of(table.begin(), table.end(), [&](std::string_view entry) { return lower_ascii(entry) == lower; });
    } else {
        return contains(table, name);
    }
}

// Windows keeps the hive's transaction files open beside it, as
// "NTUSER.DAT{<guid>}.TM.blf" and "NTUSER.DAT{<guid>}.TMContainer<digits>.regtrans-ms".
bool is_registry_transaction_file(std::string_view name) {
    if constexpr (NATIVE_PATH_STYLE == PathStyle::windows) {
        return lower_ascii(name.substr(0, REGISTRY_TRANSACTION_PREFIX.size())) == REGISTRY_TRANSACTION_PREFIX;
    } else {
        return false;
    }
}

}  // namespace

bool should_skip_file_name(std::string_view name, CopyMode mode) {
    // A temporary file that a killed copy left behind is never data, whatever the mode.
    if (is_partial_file_name(name)) return true;
    if (mode == CopyMode::chrome) return is_chrome_skipped_file(name);
    return contains_profile_name(EXCLUDED_PROFILE_FILE_NAMES, name) || is_registry_transaction_file(name);
}

bool should_skip_dir_name(std::string_view name, CopyMode mode) {
    return mode == CopyMode::chrome ? contains(CHROME_EXCLUDED_DIR_NAMES, name)
                                    : contains_profile_name(EXCLUDED_PROFILE_DIR_NAMES, name);
}

bool should_skip_general_file(const Path& path) { return should_skip_file_name(path_name(path), CopyMode::general); }

bool should_skip_general_dir(const Path& path) { return should_skip_dir_name(path_name(path), CopyMode::general); }

bool should_skip_chrome_file(const Path& path) { return should_skip_file_name(path_name(path), CopyMode::chrome); }

bool should_skip_chrome_dir(const Path& path) { return should_skip_dir_name(path_name(path), CopyMode::chrome); }

}  // namespace vellmorn
