/*
 * Opens a file by name within an open folder, keeps the descriptor only once fstat shows a regular
 * file, and closes it on destruction.
 */
#include "env/file_reading.h"

#include "env/errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellmorn {

ReadOnlyFile::ReadOnlyFile(const platform::FolderChain& folder, const Path& name)
    : folder_(folder.path_text().as_top()), name_(name) {
    adopt(platform::open_for_reading(folder, name));
}

void ReadOnlyFile::adopt(std::intptr_t handle) {
    const int descriptor = static_cast<int>(handle);
    struct stat info {};
    const bool read = fstat(descriptor, &info) == 0;
    if (!read || !S_ISREG(info.st_mode)) {
        // The error is picked before the close, which may overwrite errno.
        const std::error_code error = read ? not_an_ordinary_file_error() : last_os_error();
        ::close(descriptor);
        // Thrown out of the constructor, this skips the destructor, so the descriptor must already
        // be closed.
        throw_os_error(error, "Could not read file", PathOnDemand(folder_, name_));
    }
    handle_ = descriptor;
    // Read once from start to end: the kernel may read ahead further.
    (void)::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
}

ReadOnlyFile::~ReadOnlyFile() { ::close(static_cast<int>(handle_)); }

}  // namespace vellmorn
