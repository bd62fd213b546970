#include "env/file_reading.h"

#include "env/errors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vellmorn {

ReadOnlyFile::ReadOnlyFile(const Path& path) : path_(path) {
    do {
        descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (descriptor_ < 0 && errno == EINTR);
    if (descriptor_ < 0) throw_last_os_error("Could not open file for reading", path);
    // Read once from start to end: the kernel may read ahead further.
    (void)::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

ReadOnlyFile::~ReadOnlyFile() { ::close(descriptor_); }

std::size_t ReadOnlyFile::read(std::span<std::byte> buffer) {
    for (;;) {
        const ssize_t count = ::read(descriptor_, buffer.data(), buffer.size());
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) throw_last_os_error("Could not read file", path_);
    }
}

}  // namespace vellmorn
