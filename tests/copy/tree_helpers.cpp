/*
 * Turns what a copy left on disk, and what it reported, into sets and maps of plain strings that a
 * test can compare in one step. Paths are made relative and use "/", so the expected values read
 * the same on each system.
 */
#include "tree_helpers.h"

namespace vellmorn::testing {

namespace fs = std::filesystem;

std::set<std::string> tree_listing(const Path& root) {
    std::set<std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = it->path().lexically_relative(root).generic_string();
        // is_directory follows a link, so a link to a folder needs the second test to be listed
        // without "/".
        if (it->is_directory() && !it->is_symlink()) relative += "/";
        entries.insert(relative);
    }
    return entries;
}

std::uintmax_t bytes_in_folder(const Path& folder) {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Kept apart from ec, which ends the loop: a file that vanishes is left out and the rest
        // are still added up.
        std::error_code size_ec;
        const std::uintmax_t size = it->is_regular_file(size_ec) ? fs::file_size(it->path(), size_ec) : 0;
        if (!size_ec) total += size;
    }
    return total;
}

std::map<std::string, std::string> failed_below(const CopyRecord& record, const Path& src) {
    std::map<std::string, std::string> failed;
    for (const FailedFile& failure : record.failures) {
        failed[failure.source.lexically_relative(src).generic_string()] = failure.reason();
    }
    return failed;
}

std::set<std::string> partial_files_of(const Path& folder, const std::string& name) {
    const std::string prefix = "." + name + ".vellmorn-partial-";
    std::set<std::string> partial;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string entry_name = entry.path().filename().string();
        if (entry_name.rfind(prefix, 0) == 0) partial.insert(entry_name);
    }
    return partial;
}

}  // namespace vellmorn::testing
