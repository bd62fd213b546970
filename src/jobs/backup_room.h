#pragma once
// Whether a profile backup fits on its drive, told before it starts: how much it copies
// (counted as the backup itself counts), how much the drive has free, and the files the
// drive's file system cannot hold at all (FAT32 takes none of 4 GiB or more). The backup
// question says it, so that nobody finds out an hour into the copy.

#include "env/copy_control.h"
#include "env/known_folders.h"
#include "env/path.h"
#include "jobs/item_choice.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellmorn {

struct BackupRoom {
    std::uint64_t bytes_to_copy = 0;  // the files the backup would copy, as its count counts them
    std::uint64_t files_to_copy = 0;
    // Free space of the drive the backup location is on (or its nearest existing parent
    // folder, as the location may not exist yet); nullopt when it cannot be told.
    std::optional<std::uint64_t> free_bytes = std::nullopt;
    // A linked backup: files unchanged since the previous set cost no space, so
    // bytes_to_copy is an upper bound.
    bool at_most = false;
    // The drive's file system as the system names it ("FAT32", "vfat"); empty when unknown.
    std::string file_system = {};
    // The largest file the drive holds, when its file system has such a limit.
    std::optional<std::uint64_t> largest_file = std::nullopt;
    // On a drive with a limit, the first files over it (at most TOO_LARGE_SHOWN), and how
    // many there are in all.
    std::vector<Path> too_large = {};
    std::size_t too_large_count = 0;

    static constexpr std::size_t TOO_LARGE_SHOWN = 5;

    // Whether the files to copy fit in the free space; true when it is not known.
    bool fits() const { return !free_bytes || bytes_to_copy <= *free_bytes; }
};

// The room a backup of the profiles into backup_root needs and finds, with the items chosen
// and the sets already in backup_root left out as the backup leaves them out; users_root as
// the backup takes it. The files are walked a second time, for their sizes, only when the
// drive has a size limit per file. A stop asked for through cancel raises CopyCancelled.
BackupRoom backup_room(const std::vector<KnownFolders>& profiles, const Path& users_root, const ItemChoice& items,
                       const Path& backup_root, bool linked, const CancelFlag* cancel = nullptr);

// What the backup question says of it, a line each: the size to copy, the free space, and
// when it does not fit or some files are too large for the drive, what to do about it.
std::string backup_room_lines(const BackupRoom& room);

}  // namespace vellmorn
