#pragma once
// Real folders for tests: a fresh temporary folder per test, removed afterwards, and
// small helpers to fill it.

#include "env/path.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellmorn::testing {

class TempDir {
public:
    TempDir();
    // A fresh folder in base instead of the system's temporary folder.
    explicit TempDir(const Path& base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const Path& path() const { return path_; }
    Path operator/(std::string_view relative) const;

private:
    Path path_;
};

// Writes a file (creating its parents) with the given content.
void write_file(const Path& path, std::string_view content);

// A file of that size that takes no room on the disk where the file system keeps it sparse:
// only its end is set. Throws when it cannot be made.
void write_sparse(const Path& path, std::uint64_t size);

// The whole content of a file; throws when it cannot be read.
std::string read_file(const Path& path);

// The names directly in a backup location, sorted, but the log every backup run leaves
// there (vellmorn-log.txt).
std::vector<std::string> entries_but_log(const Path& location);

}  // namespace vellmorn::testing
