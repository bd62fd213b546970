#pragma once
// What a copy must know of the file system it writes to, learnt before it writes: FAT32
// holds no file of 4 GiB or more and keeps modification times to 2 seconds, and only some
// file systems keep a file encrypted. The system is asked (volume_facts_win32.cpp,
// volume_facts_posix.cpp) unless a test gives the facts through a VolumeFactsSource.

#include "env/path.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vellmorn {

struct VolumeFacts {
    std::string file_system;   // as the system names it: "NTFS", "FAT32", "exFAT", "ext4", "vfat"
    std::uint64_t serial = 0;  // tells volumes apart
    std::uint64_t largest_file = std::numeric_limits<std::uint64_t>::max();
    std::chrono::milliseconds time_step{0};  // how finely modification times are kept; 0: finer than 1 ms
    bool keeps_encryption = false;           // Windows' encrypted files (EFS) stay encrypted there

    // Whether two modification times (in 100 ns steps) are the same once kept here.
    bool same_time(std::int64_t a, std::int64_t b) const;
};

// Why a file of this size, encrypted or not, cannot be written there as it is: too large
// (too_large_for_volume_error) or it would lose its encryption (cannot_stay_encrypted_error);
// nothing when it can.
std::error_code why_it_cannot_go(std::uint64_t size, bool encrypted, const VolumeFacts& volume);

// The facts that follow from a file system's name alone: the largest file and the time
// step of FAT and exFAT.
VolumeFacts facts_of_file_system(std::string_view name);

// Gives the facts of some folders in tests, where the real drive cannot be a FAT32 stick.
class VolumeFactsSource {
public:
    // nullopt: the system's facts.
    virtual std::optional<VolumeFacts> facts_of(const Path& folder) const = 0;

protected:
    ~VolumeFactsSource() = default;
};

// nullptr puts the system's facts back.
void set_volume_facts_source(const VolumeFactsSource* source);
const VolumeFactsSource* volume_facts_source();

// The facts of the volume that holds the existing folder. Raises OsError.
VolumeFacts volume_facts(const Path& folder);

// Whether the file system named so keeps for each file a change time that no program can
// set, which moves with every write and every change of its metadata: ext4, XFS, Btrfs and
// the like, NTFS and ReFS. FAT and exFAT keep none (it is the modification time there),
// nor do some FUSE and network file systems; one the program does not know counts as none.
bool keeps_change_times(std::string_view file_system);

namespace platform {
// The system's answer for volume_facts. Raises OsError.
VolumeFacts system_volume_facts(const Path& folder);
}  // namespace platform

}  // namespace vellmorn
