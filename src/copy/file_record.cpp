#include "copy/file_record.h"

#include "env/path.h"
#include "env/small_file.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>

namespace vellmorn {

namespace {

// The first line of a record. Then one entry per file: its fields, each followed by a space,
// then its path inside the set, ended by a NUL (the one character no file name holds). In
// version 2 the checksum comes first, so that the entries read as sha256sum's lines once
// the numbers between are left out (docs/file-record.md).
constexpr std::string_view HEADER_V1 = "vellmorn file record 1\n";
constexpr std::string_view HEADER_V2 = "vellmorn file record 2\n";
// Where the backup could not tell what a file was read from.
constexpr std::string_view NO_SOURCE = "- ";

template <typename Number>
void append_number(std::string& text, Number number) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    text.append(digits, end);
    text += ' ';
}

// Reads one number and the space after it from text at at; false when there is none.
template <typename Number>
bool read_number(std::string_view text, std::size_t& at, Number& number) {
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), number);
    if (error != std::errc() || end == text.data() + text.size() || *end != ' ') return false;
    at = static_cast<std::size_t>(end - text.data()) + 1;
    return true;
}

bool read_source(std::string_view entry, std::size_t& at, platform::FileFacts& facts) {
    return read_number(entry, at, facts.modified) && read_number(entry, at, facts.changed) &&
           read_number(entry, at, facts.id.volume) && read_number(entry, at, facts.id.index) &&
           read_number(entry, at, facts.permissions) && read_number(entry, at, facts.owner) &&
           read_number(entry, at, facts.group);
}

// Takes one entry, its final NUL left off; false when it is damaged.
bool parse_entry(std::string_view entry, RecordVersion version, RecordedFile& file) {
    std::size_t at = 0;
    if (version == RecordVersion::without_checksums) {
        platform::FileFacts facts;
        if (!read_number(entry, at, file.size) || !read_source(entry, at, facts) ||
            !read_number(entry, at, file.copy_index)) {
            return false;
        }
        facts.size = file.size;
        file.source = facts;
    } else {
        constexpr std::size_t DIGITS = 64;
        if (entry.size() < DIGITS + 1 || entry[DIGITS] != ' ') return false;
        file.checksum = Checksum::from_hex(entry.substr(0, DIGITS));
        at = DIGITS + 1;
        if (!file.checksum || !read_number(entry, at, file.size) || !read_number(entry, at, file.copy_index) ||
            !read_number(entry, at, file.copy_changed)) {
            return false;
        }
        if (entry.substr(at, NO_SOURCE.size()) == NO_SOURCE) {
            at += NO_SOURCE.size();
        } else {
            platform::FileFacts facts;
            if (!read_source(entry, at, facts)) return false;
            facts.size = file.size;
            file.source = facts;
        }
    }
    file.path = entry.substr(at);
    return !file.path.empty();
}

}  // namespace

std::string_view file_record_header() { return HEADER_V2; }

void append_record_entry(std::string& text, const RecordedFile& file) {
    text.append(file.checksum ? file.checksum->hex() : Checksum{}.hex());
    text += ' ';
    append_number(text, file.size);
    append_number(text, file.copy_index);
    append_number(text, file.copy_changed);
    if (file.source) {
        const platform::FileFacts& facts = *file.source;
        append_number(text, facts.modified);
        append_number(text, facts.changed);
        append_number(text, facts.id.volume);
        append_number(text, facts.id.index);
        append_number(text, facts.permissions);
        append_number(text, facts.owner);
        append_number(text, facts.group);
    } else {
        text.append(NO_SOURCE);
    }
    text.append(file.path);
    text += '\0';
}

// Read a piece at a time, each entry taken as soon as its end is read, so that the record
// is never held whole.
RecordRead read_file_record(const platform::FolderChain& set, std::uint64_t limit,
                            const std::function<void(const RecordedFile&)>& take) {
    RecordRead read;
    // What was read and not yet taken: the header while incomplete, then the start of an
    // entry whose end is still to come.
    std::string unread;
    bool header = false;
    const auto take_piece = [&](std::string_view piece) {
        if (read.damaged) return;
        unread.append(piece);
        std::string_view rest(unread);
        if (!header) {
            const std::size_t seen = std::min(rest.size(), HEADER_V2.size());
            if (rest.substr(0, seen) == HEADER_V2.substr(0, seen)) {
                read.version = RecordVersion::with_checksums;
            } else if (rest.substr(0, seen) == HEADER_V1.substr(0, seen)) {
                read.version = RecordVersion::without_checksums;
            } else {
                read.damaged = true;
                return;
            }
            if (seen < HEADER_V2.size()) return;
            header = true;
            rest.remove_prefix(seen);
        }
        for (std::size_t end = rest.find('\0'); end != std::string_view::npos; end = rest.find('\0')) {
            RecordedFile file;
            if (!parse_entry(rest.substr(0, end), read.version, file)) {
                read.damaged = true;
                return;
            }
            take(file);
            rest.remove_prefix(end + 1);
        }
        unread.erase(0, unread.size() - rest.size());
    };
    read_small_file(set, path_from_text(FILE_RECORD_NAME), limit, take_piece);
    if (!header || !unread.empty()) read.damaged = true;
    return read;
}

// An entry takes about 200 bytes, a long path in the set a few hundred more: 1 KiB for each
// file, and 1 MiB besides, hold any record a backup of such files writes.
std::uint64_t file_record_limit(std::uint64_t files) {
    constexpr std::uint64_t PER_FILE = std::uint64_t{1} << 10;
    constexpr std::uint64_t BESIDES = std::uint64_t{1} << 20;
    constexpr std::uint64_t MOST = std::numeric_limits<std::uint64_t>::max();
    if (files > (MOST - BESIDES) / PER_FILE) return MOST;
    return BESIDES + files * PER_FILE;
}

}  // namespace vellmorn
