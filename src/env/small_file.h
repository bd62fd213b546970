#pragma once
// Reading a small file whole: a profile's folder settings, a set's manifest or its record.
// Such a file is read only as what it claims to be: a regular file, reached without
// following a link and opened without waiting on a pipe (file_reading.h), and no larger
// than what it should hold, so that a pipe, a device or a huge file put in its place costs
// neither a hang nor the time and memory of reading it.

#include "env/folder_chain.h"
#include "env/path.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vellmorn {

// Gives the bytes of the file name of folder to take, a piece at a time from start to end.
// Raises OsError as ReadOnlyFile does (a link, a pipe, a device, a folder, a denied or
// failed read), and with oversized_file_error() once more than limit bytes turn up: take
// has then had at most limit bytes, and no more than one byte past them was read.
void read_small_file(const platform::FolderChain& folder, const Path& name, std::uint64_t limit,
                     const std::function<void(std::string_view)>& take);

// The whole content of the file name of folder; raises as the one above does.
std::string read_small_file(const platform::FolderChain& folder, const Path& name, std::uint64_t limit);

}  // namespace vellmorn
