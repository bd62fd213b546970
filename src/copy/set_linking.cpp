#include "copy/set_linking.h"

#include "env/errors.h"

#include <cerrno>
#include <charconv>
#include <functional>
#include <iterator>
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

// The whole record of a set; empty when it has none or cannot be read: nothing is vouched
// for then, and every file is copied.
std::string read_record(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !text.starts_with(RECORD_HEADER)) return {};
    return text;
}

// Whether a file of the previous set can have a name in the new one: a drive without links
// (FAT, exFAT, some shares) or a set on another volume tells at once, before a file is
// vouched for. The previous record takes a second name that goes again at once.
bool takes_links(const Path& previous, const Path& new_set) {
    const platform::FolderChain from(previous, false);
    const platform::FolderChain to(new_set, false);
    const Path probe = path_from_text(LINK_PROBE_NAME);
    const std::error_code error = platform::link_file(from, path_from_text(FILE_RECORD_NAME), to, probe);
    if (!error) platform::remove_entry(to, probe);
    return !platform::links_unsupported(error);
}

}  // namespace

SetLinking::SetLinking(const Path& new_set, const std::optional<Path>& previous)
    : record_path_(new_set / path_from_text(FILE_RECORD_NAME)) {
    pending_ = RECORD_HEADER;
    append(std::ios::trunc);
    if (write_error_ != 0) throw_stream_error(record_path_, write_error_);
    if (!previous) return;
    const std::string text = read_record(*previous / path_from_text(FILE_RECORD_NAME));
    std::size_t at = RECORD_HEADER.size();
    while (at < text.size()) {
        Entry entry;
        platform::FileFacts& facts = entry.source;
        if (!read_number(text, at, facts.size) || !read_number(text, at, facts.modified) ||
            !read_number(text, at, facts.changed) || !read_number(text, at, facts.id.volume) ||
            !read_number(text, at, facts.id.index) || !read_number(text, at, facts.permissions) ||
            !read_number(text, at, facts.owner) || !read_number(text, at, facts.group) ||
            !read_number(text, at, entry.copy)) {
            break;  // a damaged end vouches for nothing more
        }
        const std::size_t end = text.find('\0', at);
        if (end == std::string::npos) break;
        previous_files_[key_hash(std::string_view(text).substr(at, end - at))] = entry;
        at = end + 1;
    }
    if (previous_files_.empty()) return;
    previous_ = *previous;
    refused_ = !takes_links(*previous, new_set);
}

SetLinking::~SetLinking() = default;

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

std::optional<FileId> SetLinking::vouched_copy(const platform::FolderChain& previous, const Path& name,
                                               const std::string& key, const platform::FileFacts& source) const {
    const auto found = previous_files_.find(key_hash(key));
    if (found == previous_files_.end() || !same_file_state(found->second.source, source)) return std::nullopt;
    const std::optional<platform::FileFacts> copy = platform::file_facts(previous, name);
    if (!copy || copy->id != FileId{previous.id().volume, found->second.copy} || !same_as_copy(*copy, source)) {
        return std::nullopt;
    }
    return copy->id;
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
