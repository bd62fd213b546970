/*
 * Each question is one status call through the overload that stores an error instead of throwing
 * it; is_link alone uses symlink_status, which looks at the link itself.
 */
#include "env/fs_queries.h"

namespace vellmorn {

namespace fs = std::filesystem;

bool path_exists(const Path& path) {
    std::error_code ec;
    return fs::exists(fs::status(path, ec));
}

bool is_file(const Path& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::status(path, ec));
}

bool is_folder(const Path& path) {
    std::error_code ec;
    return fs::is_directory(fs::status(path, ec));
}

bool is_link(const Path& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

}  // namespace vellmorn
