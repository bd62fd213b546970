#pragma once
// What a backup set's record says the set holds (file_record.h), looked up by a file's path
// inside the set as a restore or Check Backup meets it, and which of them were met: a file
// the record names and no one met is missing from the set.

#include "copy/file_record.h"
#include "env/checksum.h"
#include "env/path.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellmorn {

class RecordedFiles {
public:
    // Reads the record of the set at set. Raises OsError when it cannot be read (is_missing
    // when there is none, oversized_file_error() beyond 256 MiB: some 1.3 million files, more
    // than a backup of profiles holds).
    explicit RecordedFiles(const Path& set);
    RecordedFiles(const RecordedFiles&) = delete;
    RecordedFiles& operator=(const RecordedFiles&) = delete;

    RecordVersion version() const { return read_.version; }
    // Whether the record ends in the middle of an entry or holds one that cannot be read.
    bool damaged() const { return read_.damaged; }
    std::uint64_t count() const { return files_.size(); }
    std::uint64_t bytes() const { return bytes_; }

    struct Expected {
        std::uint64_t size = 0;
        std::optional<Checksum> checksum;  // none in a record made before checksums
    };
    // What the record says of the file at key (its path inside the set, as the record
    // writes paths), and that it was met; nullopt when the record does not name it. Safe to
    // call from several threads.
    std::optional<Expected> meet(std::string_view key) const;

    // The paths of the files under prefix (a path inside the set; every file for "") that
    // were never met, read from the record once more, in its order.
    std::vector<std::string> unmet(const Path& set, std::string_view prefix) const;

private:
    struct Entry {
        std::uint64_t size = 0;
        std::optional<Checksum> checksum;
        mutable std::atomic<bool> met = false;
    };
    RecordRead read_;
    std::uint64_t bytes_ = 0;
    std::unordered_map<std::uint64_t, Entry> files_;  // by the hash of their path
};

// A path inside a set as its record writes it: its names joined by the system's separator.
std::string record_key(const Path& relative);

}  // namespace vellmorn
