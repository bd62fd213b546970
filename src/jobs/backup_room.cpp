#include "jobs/backup_room.h"

#include "copy/count.h"
#include "copy/rules.h"
#include "copy/walk.h"
#include "env/errors.h"
#include "env/folder_chain.h"
#include "env/volume_facts.h"
#include "jobs/backup_exclusions.h"
#include "jobs/folder_copies.h"
#include "jobs/profile_content.h"
#include "jobs/progress_text.h"

#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

namespace vellmorn {

namespace {

// The backup location itself when it exists, else the nearest folder above it that does:
// the drive a location not made yet will be made on.
std::optional<Path> nearest_existing(const Path& location) {
    std::error_code ec;
    Path place = std::filesystem::absolute(location, ec);
    if (ec) place = location;
    while (!place.empty()) {
        if (std::filesystem::exists(std::filesystem::status(place, ec))) return place;
        Path parent = place.parent_path();
        if (parent == place) break;
        place = std::move(parent);
    }
    return std::nullopt;
}

// The sets already in the location are left out of the count as the backup leaves them
// out. A location that cannot be listed makes the backup fail on its own; the question
// then counts without it rather than not at all.
Exclusions sets_left_out(const Path& backup_root) {
    try {
        return backup_exclusions(backup_root, std::nullopt).exclusions;
    } catch (const OsError&) {
        return {};
    }
}

void note_too_large(BackupRoom& room, Path file) {
    if (room.too_large.size() < BackupRoom::TOO_LARGE_SHOWN) room.too_large.push_back(std::move(file));
    ++room.too_large_count;
}

// Meets the files of a walk as the count meets them and notes those the drive cannot hold.
class TooLargeFinder final : public TreeVisitor {
public:
    TooLargeFinder(const VolumeFacts& volume, BackupRoom& room, const CancelFlag* cancel)
        : volume_(volume), room_(room), control_{.cancel = cancel, .observer = nullptr} {}

    void enter_folder(const platform::FolderChain&) override { control_.check_cancel(); }
    void leave_folder() override {}
    void file(const platform::FolderChain& folder, const Path& name, bool taken) override {
        if (!taken) return;
        const auto size = folder.size_of(name);
        if (size && why_it_cannot_go(*size, false, volume_)) note_too_large(room_, folder.path() / name);
    }
    void link(const platform::FolderChain&, const Path&, bool) override {}
    void online_only(const platform::FolderChain&, const Path&) override {}
    void unlistable_folder(const Path&) override {}

private:
    const VolumeFacts& volume_;
    BackupRoom& room_;
    CopyControl control_;
};

// The same path the count is given (count_files_in_path), walked the same way.
void find_too_large_in(const Path& path, const Exclusions& excluded, TooLargeFinder& finder, const VolumeFacts& volume,
                       BackupRoom& room) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return;
    if (std::filesystem::is_regular_file(status)) {
        if (!should_skip_file_name(path_name(path), CopyMode::general) &&
            why_it_cannot_go(counted_size(path), false, volume)) {
            note_too_large(room, path);
        }
        return;
    }
    std::unique_ptr<platform::FolderChain> top;
    try {
        top = std::make_unique<platform::FolderChain>(path, false);
    } catch (const OsError&) {
        return;
    }
    walk_tree(*top, CopyMode::general, excluded, finder);
}

// The folders and loose files count_profile_content_files counts, in its order.
void find_too_large(const std::vector<KnownFolders>& profiles, const Path& users_root, const ItemChoice& items,
                    const Exclusions& excluded, const VolumeFacts& volume, BackupRoom& room, const CancelFlag* cancel) {
    TooLargeFinder finder(volume, room, cancel);
    for (const KnownFolders& folders : profiles) {
        for (const KnownFolder& folder : folders.folders) {
            if (folder.in_onedrive || !items.takes(folder.name)) continue;
            find_too_large_in(reading_place(folders, users_root, folder).path(), excluded, finder, volume, room);
        }
        if (!items.loose_files) continue;
        for (const Path& loose : get_loose_profile_files(folders.profile)) {
            if (why_it_cannot_go(counted_size(loose), false, volume)) note_too_large(room, loose);
        }
    }
}

std::string files_word(std::uint64_t count) { return count_text(count) + (count == 1 ? " file" : " files"); }

}  // namespace

BackupRoom backup_room(const std::vector<KnownFolders>& profiles, const Path& users_root, const ItemChoice& items,
                       const Path& backup_root, bool linked, const CancelFlag* cancel) {
    BackupRoom room;
    room.at_most = linked;
    const Exclusions excluded = sets_left_out(backup_root);
    const FileCount count = count_total_profile_backup_files(profiles, users_root, items, excluded, cancel);
    room.bytes_to_copy = count.bytes;
    room.files_to_copy = count.files;

    const std::optional<Path> drive = nearest_existing(backup_root);
    if (!drive) return room;
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(*drive, ec);
    if (!ec) room.free_bytes = space.available;

    std::optional<VolumeFacts> volume;
    try {
        volume = volume_facts(*drive);
    } catch (const OsError&) {
        // A drive whose file system cannot be read is taken to hold any file: the copy
        // still says which ones it could not write.
        return room;
    }
    room.file_system = volume->file_system;
    if (volume->largest_file == std::numeric_limits<std::uint64_t>::max()) return room;
    room.largest_file = volume->largest_file;
    find_too_large(profiles, users_root, items, excluded, *volume, room, cancel);
    return room;
}

std::string backup_room_lines(const BackupRoom& room) {
    std::string lines = "To copy: ";
    if (room.files_to_copy == 0) {
        lines += "no files";
    } else {
        lines.append(room.at_most ? "at most " : "")
            .append(size_text(room.bytes_to_copy))
            .append(" in ")
            .append(files_word(room.files_to_copy));
        if (room.at_most) lines += " (files unchanged since the previous backup are linked, not copied again)";
    }
    lines += "\nFree on the backup drive: ";
    lines += room.free_bytes ? size_text(*room.free_bytes) : "not known";
    if (!room.fits()) {
        const std::string short_by = size_text(room.bytes_to_copy - *room.free_bytes);
        // A linked backup may well fit: only the changed files take space, and they cannot
        // be told apart before the copy compares them.
        lines += room.at_most ? "\nIt may not fit: free up " + short_by + " on the drive to be sure,"
                              : "\nIt does not fit: free up " + short_by + " on the drive,";
        lines += " or choose another backup location or fewer folders.";
    }
    if (room.too_large_count > 0) {
        const std::string drive =
            room.file_system.empty() ? "the backup drive" : "the backup drive (" + room.file_system + ")";
        lines += room.too_large_count == 1 ? "\nThis file is larger than " + drive + " can hold and will not be copied:"
                                           : "\nThese " + count_text(room.too_large_count) + " files are larger than " +
                                                 drive + " can hold and will not be copied:";
        for (const Path& file : room.too_large) lines.append("\n").append(path_text(file));
        if (room.too_large_count > room.too_large.size()) {
            lines += "\n(and " + count_text(room.too_large_count - room.too_large.size()) + " more)";
        }
    }
    return lines;
}

}  // namespace vellmorn
