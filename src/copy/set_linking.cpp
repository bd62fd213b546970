#include "copy/set_linking.h"

#include "env/errors.h"
#include "env/small_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <functional>
#include <iterator>
#include <limits>
#include <string_view>
#include <system_error>

namespace vellmorn {

namespace {

// The first line of a record. Then one entry per file: its facts as numbers, each followed
// by a space, then its path inside the set, ended by a NUL (the one character no file name
// holds).
constexpr std::string_view RECORD_HEADER = "vellmorn file record 1\n";
constexpr std::string_view WRITE_FAILED = "Could not write the record of the backup's files";
// Written out in pieces this large: a few dozen appends for 20,000 files, and memory that
// stays the same however many files a set holds.
constexpr std::size_t FLUSH_SIZE = std::size_t{64} << 10;
constexpr std::string_view LINK_PROBE_NAME = "file_record.vellmorn.link";

[[noreturn]] void throw_stream_error(const Path& path, int error) {
    throw_os_error(std::error_code(error, std::generic_category()), WRITE_FAILED, path);
}

std::uint64_t key_hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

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

bool same_file_state(const platform::FileFacts& a, const platform::FileFacts& b) {
    return a.id == b.id && a.size == b.size && a.modified == b.modified && a.changed == b.changed &&
           a.permissions == b.permissions && a.owner == b.owner && a.group == b.group;
}

// Whether the copy now holds what a copy of source would: the same size, times and
// permissions. Its content is vouched for by its identity: the file the backup wrote.
bool same_as_copy(const platform::FileFacts& copy, const platform::FileFacts& source) {
    return copy.size == source.size && copy.modified == source.modified && copy.permissions == source.permissions &&
           copy.owner == source.owner && copy.group == source.group;
}

// How much of a previous record is read. An entry takes about 150 bytes, a long path in the
// set a few hundred more: 1 KiB for each file the new backup counted, and 1 MiB besides for
// files removed from the profile since, hold any record a backup of such a profile writes.
// A larger one vouches for nothing and is read no further, so that whatever stands in its
// place costs neither the time nor the memory of reading it whole.
constexpr std::uint64_t RECORD_BYTES_PER_FILE = std::uint64_t{1} << 10;
constexpr std::uint64_t RECORD_BYTES_BESIDES = std::uint64_t{1} << 20;

std::uint64_t record_limit(std::uint64_t files_expected) {
    constexpr std::uint64_t MOST = std::numeric_limits<std::uint64_t>::max();
    if (files_expected > (MOST - RECORD_BYTES_BESIDES) / RECORD_BYTES_PER_FILE) return MOST;
    return RECORD_BYTES_BESIDES + files_expected * RECORD_BYTES_PER_FILE;
}

// Why no file of the previous set can have a name in the new one, when none can: a drive
// without links (FAT, exFAT, some shares), a set on another volume, or a record the system
// will not link for this account tells at once, before a file is vouched for. The previous
// record takes a second name that goes again at once.
std::optional<platform::LinkRefusal> refusal_at_start(const Path& previous, const Path& new_set) {
    const platform::FolderChain from(previous, false);
    const platform::FolderChain to(new_set, false);
    const Path record = path_from_text(FILE_RECORD_NAME);
    const Path probe = path_from_text(LINK_PROBE_NAME);
    const std::error_code error = platform::link_file(from, record, to, probe);
    if (!error) {
        platform::remove_entry(to, probe);
        return std::nullopt;
    }
    return platform::link_refusal(error, from, record, to);
}

}  // namespace

SetLinking::SetLinking(const Path& new_set, const std::optional<Path>& previous, std::uint64_t files_expected)
    : record_path_(new_set / path_from_text(FILE_RECORD_NAME)) {
    pending_ = RECORD_HEADER;
    append(std::ios::trunc);
    if (write_error_ != 0) throw_stream_error(record_path_, write_error_);
    if (!previous) return;
    read_previous_record(*previous, record_limit(files_expected));
    if (previous_files_.empty()) return;
    previous_ = *previous;
    if (const std::optional<platform::LinkRefusal> why = refusal_at_start(*previous, new_set)) refuse(*why);
}

// Read a piece at a time, each entry taken as soon as its end is read, so that the record
// is never held whole beside what is taken from it.
void SetLinking::read_previous_record(const Path& previous, std::uint64_t limit) {
    // What was read and not yet taken: the header while incomplete, then the start of an
    // entry whose end is still to come.
    std::string unread;
    bool header = false;
    // A damaged entry vouches for nothing, nor does anything after it.
    bool damaged = false;
    const auto take = [&](std::string_view piece) {
        if (damaged) return;
        unread.append(piece);
        std::string_view rest(unread);
        if (!header) {
            const std::size_t seen = std::min(rest.size(), RECORD_HEADER.size());
            damaged = rest.substr(0, seen) != RECORD_HEADER.substr(0, seen);
            if (damaged || seen < RECORD_HEADER.size()) return;
            header = true;
            rest.remove_prefix(seen);
        }
        for (std::size_t end = rest.find('\0'); end != std::string_view::npos; end = rest.find('\0')) {
            damaged = !take_entry(rest.substr(0, end));
            if (damaged) return;
            rest.remove_prefix(end + 1);
        }
        unread.erase(0, unread.size() - rest.size());
    };
    try {
        const platform::FolderChain set(previous, false);
        read_small_file(set, path_from_text(FILE_RECORD_NAME), limit, take);
    } catch (const OsError& error) {
        // What was taken before the failure vouches for nothing either.
        decltype(previous_files_)().swap(previous_files_);
        // A set made by an earlier version has no record: nothing to say of that.
        if (!is_missing(error.code())) previous_unreadable_ = error;
    }
}

bool SetLinking::take_entry(std::string_view entry) {
    Entry taken;
    platform::FileFacts& facts = taken.source;
    std::size_t at = 0;
    if (!read_number(entry, at, facts.size) || !read_number(entry, at, facts.modified) ||
        !read_number(entry, at, facts.changed) || !read_number(entry, at, facts.id.volume) ||
        !read_number(entry, at, facts.id.index) || !read_number(entry, at, facts.permissions) ||
        !read_number(entry, at, facts.owner) || !read_number(entry, at, facts.group) ||
        !read_number(entry, at, taken.copy)) {
        return false;
    }
    previous_files_[key_hash(entry.substr(at))] = taken;
    return true;
}

SetLinking::~SetLinking() = default;

void SetLinking::refuse(platform::LinkRefusal why) {
    const std::lock_guard lock(mutex_);
    if (!refusal_) refusal_ = why;
    refused_ = true;
}

std::optional<platform::LinkRefusal> SetLinking::refusal() const {
    const std::lock_guard lock(mutex_);
    return refusal_;
}

std::unique_ptr<platform::FolderChain> SetLinking::previous_folder(const Path& relative) const {
    if (!linking()) return nullptr;
    try {
        auto chain = std::make_unique<platform::FolderChain>(previous_, false);
        for (const Path& name : relative) chain->enter(name, false);
        return chain;
    } catch (const OsError&) {
        // Not there (new since), or not a plain folder: nothing in it is linked.
        return nullptr;
    }
}

SetLinking::Decision SetLinking::decide(const platform::FolderChain* previous, const Path& name,
                                        const std::string& key,
                                        const std::optional<platform::FileFacts>& source) const {
    const auto found = previous_files_.find(key_hash(key));
    if (found == previous_files_.end()) return {.link_from = std::nullopt, .why = CopiedBecause::new_file};
    if (previous == nullptr) return {.link_from = std::nullopt, .why = CopiedBecause::gone_from_previous};
    if (!source || !same_file_state(found->second.source, *source)) {
        return {.link_from = std::nullopt, .why = CopiedBecause::changed};
    }
    const std::optional<platform::FileFacts> copy = platform::file_facts(*previous, name);
    if (!copy) return {.link_from = std::nullopt, .why = CopiedBecause::gone_from_previous};
    // The copy is still the file that backup wrote, as it wrote it: anything else there
    // vouches for nothing.
    if (copy->id != FileId{previous->id().volume, found->second.copy} || !same_as_copy(*copy, *source)) {
        return {.link_from = std::nullopt, .why = CopiedBecause::changed};
    }
    return {.link_from = copy->id, .why = CopiedBecause::changed};
}

void SetLinking::record(const std::string& key, const platform::FileFacts& source, const FileId& copy) {
    const std::lock_guard lock(mutex_);
    append_number(pending_, source.size);
    append_number(pending_, source.modified);
    append_number(pending_, source.changed);
    append_number(pending_, source.id.volume);
    append_number(pending_, source.id.index);
    append_number(pending_, source.permissions);
    append_number(pending_, source.owner);
    append_number(pending_, source.group);
    append_number(pending_, copy.index);
    pending_.append(key);
    pending_ += '\0';
    if (pending_.size() >= FLUSH_SIZE) append(std::ios::app);
}

// Opened only to write, so that no file of the set stays open while it is copied (a set
// that is stopped is removed whole). A failure is kept and said when the record is
// finished, before the manifest: the first one, as the system said it.
void SetLinking::append(std::ios::openmode mode) {
    if (write_error_ != 0) return;
    errno = 0;
    std::ofstream out(record_path_, std::ios::binary | mode);
    out.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    out.close();
    if (!out) write_error_ = errno != 0 ? errno : EIO;
    pending_.clear();
}

void SetLinking::finish() {
    const std::lock_guard lock(mutex_);
    append(std::ios::app);
    if (write_error_ != 0) throw_stream_error(record_path_, write_error_);
}

}  // namespace vellmorn
