#pragma once
// The record a backup set keeps of the files it holds (docs/file-record.md): for each, its
// path inside the set, its size and SHA-256 checksum, the identity and change time its copy
// had once put in place, and what the file it was read from was then. The next backup of
// the same kind links what has not changed from it (set_linking.h); Check Backup and every
// restore read each file against its checksum.

#include "env/checksum.h"
#include "env/folder_chain.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vellmorn {

// The file of a set that holds its record; readers of sets pass over it.
inline constexpr std::string_view FILE_RECORD_NAME = "file_record.vellmorn";

// Records made before checksums (version 1) tell a file's path and size and what it was
// read from, but no checksum and nothing of the copy's change time.
enum class RecordVersion { without_checksums = 1, with_checksums = 2 };

struct RecordedFile {
    std::string_view path;  // inside the set, its names joined by the system's separator
    std::uint64_t size = 0;
    std::optional<Checksum> checksum;  // none in a record of version 1
    // The copy in the set as the backup left it: its identity on the set's volume, and its
    // change time (0 where the record does not tell).
    std::uint64_t copy_index = 0;
    std::int64_t copy_changed = 0;
    // What the file the copy was read from was just before it was read; none where the
    // backup could not tell (such a file is never linked from).
    std::optional<platform::FileFacts> source;
};

// The first line of a record of the current version.
std::string_view file_record_header();

// Appends the entry of file (with its checksum) to a record's text.
void append_record_entry(std::string& text, const RecordedFile& file);

// What reading a record found.
struct RecordRead {
    RecordVersion version = RecordVersion::with_checksums;
    // The record's end is not one of its entries' ends, or an entry could not be read: what
    // came before it was given, nothing after it.
    bool damaged = false;
};

// Reads the record of the set open as set, a piece at a time, handing each entry to take as
// soon as it is read (its path valid only during the call), reading no more than limit
// bytes. Raises OsError as read_small_file does (a missing record: is_missing).
RecordRead read_file_record(const platform::FolderChain& set, std::uint64_t limit,
                            const std::function<void(const RecordedFile&)>& take);

// How much of a record is read for a set of that many files, with room for what a long path
// takes: a larger record is not one a backup of them wrote.
std::uint64_t file_record_limit(std::uint64_t files);

}  // namespace vellmorn
