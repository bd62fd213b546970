/*
 * Reads open files through FileReader to compare them or make their checksums. Bytes arrive
 * through read, which also feeds the reader's checksum if it has one; fill repeats read, so a
 * count short of the buffer means the file ended. ByteComparer relies on that to walk two files in
 * step. Reading goes on from where each file stands, so earlier reads shift what is compared or
 * summed.
 */
#include "env/file_data.h"

#include "env/errors.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vellmorn::platform {

namespace {

// The most a comparison of one file reads at a time: few reads for a large file, and the
// memory of two such buffers only.
constexpr std::size_t LARGEST_READ = std::size_t{1} << 17;

}  // namespace

std::size_t FileReader::read(std::span<std::byte> buffer) const {
    const std::size_t count = read_once(buffer);
    // Only the first count bytes came from this read; the rest of buffer may be old or never
    // written.
    if (checksum_ != nullptr) checksum_->add(buffer.first(count));
    return count;
}

std::size_t FileReader::fill(std::span<std::byte> buffer) const {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const std::size_t count = read(buffer.subspan(filled));
        if (count == 0) break;
        filled += count;
    }
    return filled;
}

// At least one byte: with empty buffers fill always gives 0, and a comparison without a size would
// never end, since 0 < 0 is false.
ByteComparer::ByteComparer(std::size_t buffer_size)
    : size_(std::max<std::size_t>(buffer_size, 1)),
      first_(std::make_unique_for_overwrite<std::byte[]>(size_)),
      second_(std::make_unique_for_overwrite<std::byte[]>(size_)) {}

ByteComparer ByteComparer::for_file_of(std::uint64_t size) {
    return ByteComparer(static_cast<std::size_t>(std::min<std::uint64_t>(size, LARGEST_READ)));
}

bool ByteComparer::same_bytes(const FileReader& first, const FileReader& second, const Comparing& comparing,
                              const CopyControl& control) {
    const std::span<std::byte> first_buffer(first_.get(), size_);
    const std::span<std::byte> second_buffer(second_.get(), size_);
    // Fills the second buffer as far as wanted; a failure counts as a difference where the
    // second file may fail.
    const auto fill_second = [&](std::size_t wanted) -> std::optional<std::size_t> {
        try {
            return second.fill(second_buffer.first(wanted));
        } catch (const OsError&) {
            if (!comparing.unreadable_second_differs) throw;
            return std::nullopt;
        }
    };
    if (comparing.size) {
        for (std::uint64_t offset = 0; offset < *comparing.size; offset += size_) {
            control.check_cancel();
            // With 131072-byte buffers, a file of 300000 bytes is read as 131072, 131072 and
            // 37856.
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(*comparing.size - offset, size_));
            // A file that ends sooner than its size said changed meanwhile: a copy finds out.
            if (first.fill(first_buffer.first(wanted)) != wanted) return false;
            const std::optional<std::size_t> got = fill_second(wanted);
            // An empty got, from a second file that could not be read, never equals wanted, so it
            // ends here as a difference.
            if (got != wanted || std::memcmp(first_.get(), second_.get(), wanted) != 0) return false;
        }
        return true;
    }
    for (;;) {
        control.check_cancel();
        const std::size_t first_got = first.fill(first_buffer);
        const std::optional<std::size_t> second_got = fill_second(size_);
        if (second_got != first_got || std::memcmp(first_.get(), second_.get(), first_got) != 0) return false;
        // Both counts are equal here, so a short one means both files ended; a file of exactly
        // size_ bytes takes one more round, which gets 0 from each.
        if (first_got < size_) return true;
    }
}

Checksum read_checksum(const FileReader& file, const CopyControl& control) {
    ChecksumMaker checksum;
    const FileReader reader = file.adding_to(checksum);
    std::vector<std::byte> buffer(LARGEST_READ);
    for (;;) {
        control.check_cancel();
        const std::size_t got = reader.read(buffer);
        if (got == 0) return checksum.finish();
        control.report(got);
    }
}

void check_expected_checksum(const CopyControl& control, const Checksum& made, const PathOnDemand& src) {
    if (control.expected_checksum && *control.expected_checksum != made) {
        throw_os_error(damaged_in_backup_error(), "Could not restore file", src);
    }
}

void ByteComparer::read_to_end(const FileReader& file) {
    const std::span<std::byte> buffer(first_.get(), size_);
    // The bytes are dropped, but a reader with a checksum still adds them to it.
    while (file.fill(buffer) != 0) {
    }
}

}  // namespace vellmorn::platform
