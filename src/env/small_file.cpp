#include "env/small_file.h"

#include "env/errors.h"
#include "env/file_reading.h"

#include <array>
#include <cstddef>
#include <span>

namespace vellmorn {

namespace {

// Read this much at a time: a settings file or a manifest in one or two reads, a record
// of thousands of files in a few hundred, with the memory of one piece.
constexpr std::size_t PIECE_SIZE = std::size_t{64} << 10;

}  // namespace

void read_small_file(const platform::FolderChain& folder, const Path& name, std::uint64_t limit,
                     const std::function<void(std::string_view)>& take) {
    ReadOnlyFile file(folder, name);
    std::array<char, PIECE_SIZE> piece;
    std::uint64_t read = 0;
    for (;;) {
        // One byte more than is left tells a file that goes on past the limit, whatever
        // it is (a file that grows while it is read as well).
        const std::uint64_t left = limit - read;
        const std::size_t wanted = left < piece.size() ? static_cast<std::size_t>(left) + 1 : piece.size();
        const std::size_t count = file.read(std::as_writable_bytes(std::span(piece.data(), wanted)));
        if (count == 0) return;
        if (count > left) {
            throw_os_error(oversized_file_error(), "Could not read file", PathOnDemand(folder.path_text(), name));
        }
        read += count;
        take(std::string_view(piece.data(), count));
    }
}

std::string read_small_file(const platform::FolderChain& folder, const Path& name, std::uint64_t limit) {
    std::string text;
    read_small_file(folder, name, limit, [&](std::string_view piece) { text.append(piece); });
    return text;
}

}  // namespace vellmorn
