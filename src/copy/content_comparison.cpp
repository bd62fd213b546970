#include "copy/content_comparison.h"

#include "env/file_reading.h"

#include <cstring>
#include <span>

namespace vellmorn {

namespace {

// Below the size at which the allocator maps memory of its own, so that reusing the
// buffers costs nothing; large enough for few reads per file.
constexpr std::size_t BUFFER_SIZE = 64 * 1024;

// Reads until buffer is full or the file ends; gives the number of bytes read.
std::size_t fill(ReadOnlyFile& file, std::span<std::byte> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const std::size_t count = file.read(buffer.subspan(filled));
        if (count == 0) break;
        filled += count;
    }
    return filled;
}

}  // namespace

ContentComparer::ContentComparer() : copy_buffer_(BUFFER_SIZE), original_buffer_(BUFFER_SIZE) {}

bool ContentComparer::same_content(ReadOnlyFile& original_file, ReadOnlyFile& copy_file) {
    for (;;) {
        const std::size_t copied = fill(copy_file, copy_buffer_);
        const std::size_t kept = fill(original_file, original_buffer_);
        if (copied != kept || std::memcmp(copy_buffer_.data(), original_buffer_.data(), copied) != 0) {
            while (fill(copy_file, copy_buffer_) != 0) {
            }
            return false;
        }
        if (copied < copy_buffer_.size()) return true;
    }
}

void ContentComparer::read_in_full(ReadOnlyFile& file) {
    while (fill(file, copy_buffer_) != 0) {
    }
}

}  // namespace vellmorn
