/*
 * Picks the copy routine by what src is, a file or a folder, and returns nullopt for anything
 * else.
 */
#include "copy/copy_engine.h"

namespace vellmorn {

std::optional<bool> safe_copy_item(const Path& src, const Path& dst, const ProgressCallback& progress_callback,
                                   LockedFiles* locked_files, CopyMode mode, const ExcludedFolder& excluded) {
    std::error_code ec;
    // The error_code form does not throw, so a missing src fails both tests below and ends in
    // nullopt.
    const auto status = std::filesystem::status(src, ec);
    if (std::filesystem::is_regular_file(status)) {
        // A file skipped by name still counts as one step and as success.
        if (should_skip_file_name(path_name(src), mode)) {
            if (progress_callback) progress_callback(1);
            return true;
        }
        return copy_file_with_progress(src, dst, progress_callback, locked_files);
    }
    if (std::filesystem::is_directory(status)) {
        return copy_tree_with_progress(src, dst, progress_callback, locked_files, mode, excluded);
    }
    return std::nullopt;
}

}  // namespace vellmorn
