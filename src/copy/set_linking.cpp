#include "copy/set_linking.h"

#include "env/errors.h"
#include "env/volume_facts.h"

#include <cerrno>
#include <functional>
#include <string_view>
#include <system_error>

namespace vellmorn {

namespace {

constexpr std::string_view WRITE_FAILED = "Could not write the record of the backup's files";
// Written out in pieces this large: a few dozen appends for 20,000 files, and memory that
// stays the same however many files a set holds.
constexpr std::size_t FLUSH_SIZE = std::size_t{64} << 10;
constexpr std::string_view LINK_PROBE_NAME = "file_record.vellmorn.link";

[[noreturn]] void throw_stream_error(const Path& path, int error) {
    throw_os_error(std::error_code(error, std::generic_category()), WRITE_FAILED, path);
}

std::uint64_t key_hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

bool same_file_state(const platform::FileFacts& a, const platform::FileFacts& b) {
    return a.id == b.id && a.size == b.size && a.modified == b.modified && a.changed == b.changed &&
           a.permissions == b.permissions && a.owner == b.owner && a.group == b.group;
}

// Whether the copy now holds what a copy of source would: the same size, times and
// permissions. Its content is vouched for by its identity and change time, or by its
// checksum.
bool same_as_copy(const platform::FileFacts& copy, const platform::FileFacts& source) {
    return copy.size == source.size && copy.modified == source.modified && copy.permissions == source.permissions &&
           copy.owner == source.owner && copy.group == source.group;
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
    pending_ = file_record_header();
    append(std::ios::trunc);
    if (write_error_ != 0) throw_stream_error(record_path_, write_error_);
    if (!previous) return;
    read_previous_record(*previous, file_record_limit(files_expected));
    if (previous_files_.empty()) return;
    previous_ = *previous;
    if (const std::optional<platform::LinkRefusal> why = refusal_at_start(*previous, new_set)) refuse(*why);
}

void SetLinking::read_previous_record(const Path& previous, std::uint64_t limit) {
    try {
        const platform::FolderChain set(previous, false);
        const RecordRead read = read_file_record(set, limit, [&](const RecordedFile& file) {
            // A file whose source the backup could not tell is never vouched for.
            if (!file.checksum || !file.source) return;
            previous_files_[key_hash(file.path)] = Entry{.source = *file.source,
                                                         .copy = file.copy_index,
                                                         .copy_changed = file.copy_changed,
                                                         .checksum = *file.checksum};
        });
        // A record of an earlier version, without checksums, vouches for nothing: a copy
        // damaged in place since would be linked.
        if (read.version == RecordVersion::without_checksums) {
            previous_without_checksums_ = true;
            decltype(previous_files_)().swap(previous_files_);
        }
    } catch (const OsError& error) {
        // What was taken before the failure vouches for nothing either.
        decltype(previous_files_)().swap(previous_files_);
        // A set made by an earlier version may have no record: nothing to say of that.
        if (!is_missing(error.code())) previous_unreadable_ = error;
    }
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

bool SetLinking::source_keeps_change_times(const platform::FolderChain& folder) {
    const std::string file_system = platform::file_system_of(folder);
    if (keeps_change_times(file_system)) return true;
    const std::lock_guard lock(mutex_);
    if (!copied_for_change_times_) copied_for_change_times_ = file_system;
    return false;
}

std::optional<std::string> SetLinking::copied_for_change_times() const {
    const std::lock_guard lock(mutex_);
    return copied_for_change_times_;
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
                                        const std::string& key, const std::optional<platform::FileFacts>& source,
                                        const CopyControl& control) const {
    const auto found = previous_files_.find(key_hash(key));
    if (found == previous_files_.end()) return {.link_from = std::nullopt, .why = CopiedBecause::new_file};
    const Entry& entry = found->second;
    if (previous == nullptr) return {.link_from = std::nullopt, .why = CopiedBecause::gone_from_previous};
    if (!source || !same_file_state(entry.source, *source)) return {};
    const std::optional<platform::FileFacts> copy = platform::file_facts(*previous, name);
    if (!copy) return {.link_from = std::nullopt, .why = CopiedBecause::gone_from_previous};
    // The copy is still the file that backup wrote, as it wrote it: anything else there
    // vouches for nothing.
    if (copy->id != FileId{previous->id().volume, entry.copy} || !same_as_copy(*copy, *source)) return {};
    if (copy->changed != entry.copy_changed) {
        // A set that shared the copy was deleted, or the copy was written in place with its
        // times put back: only its bytes can tell which.
        CopyControl reading = control;
        reading.observer = nullptr;
        try {
            if (platform::checksum_of_file(*previous, name, reading) != entry.checksum) {
                return {.link_from = std::nullopt, .why = CopiedBecause::damaged_in_previous};
            }
        } catch (const OsError&) {
            return {.link_from = std::nullopt, .why = CopiedBecause::damaged_in_previous};
        }
    }
    return {.link_from = copy->id, .why = CopiedBecause::changed, .checksum = entry.checksum};
}

void SetLinking::record(const std::string& key, std::uint64_t size, const std::optional<platform::FileFacts>& source,
                        const std::optional<platform::FileFacts>& copy, const Checksum& checksum) {
    const RecordedFile file{.path = key,
                            .size = size,
                            .checksum = checksum,
                            .copy_index = copy ? copy->id.index : 0,
                            .copy_changed = copy ? copy->changed : 0,
                            .source = source};
    const std::lock_guard lock(mutex_);
    append_record_entry(pending_, file);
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
