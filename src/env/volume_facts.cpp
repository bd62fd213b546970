/*
 * Works out a volume's limits and judges files and times against them. volume_facts asks the
 * installed source first and the platform second, while facts_of_file_system supplies the limits
 * known by name. The source pointer is the only shared state.
 */
#include "env/volume_facts.h"

#include "env/errors.h"
#include "env/text.h"

#include <atomic>

namespace vellmorn {

namespace {

// Not owned: a source has to outlive its use here.
std::atomic<const VolumeFactsSource*> source{nullptr};

}  // namespace

bool VolumeFacts::same_time(std::int64_t a, std::int64_t b) const {
    // Converted to the 100 ns unit of a and b: 2 seconds become 20,000,000. Times exactly one step
    // apart count as different.
    const std::int64_t step = std::chrono::duration_cast<std::chrono::nanoseconds>(time_step).count() / 100;
    const std::int64_t apart = a > b ? a - b : b - a;
    return step == 0 ? apart == 0 : apart < step;
}

std::error_code why_it_cannot_go(std::uint64_t size, bool encrypted, const VolumeFacts& volume) {
    // A file of exactly largest_file bytes still fits. Size is tested first, so it is the reason
    // given when both apply.
    if (size > volume.largest_file) return too_large_for_volume_error();
    if (encrypted && !volume.keeps_encryption) return cannot_stay_encrypted_error();
    return {};
}

VolumeFacts facts_of_file_system(std::string_view name) {
    VolumeFacts facts;
    facts.file_system = std::string(name);
    const std::string lower = lower_text(name);
    if (lower == "fat32" || lower == "fat" || lower == "vfat" || lower == "msdos") {
        // One byte short of 4 GiB: 4,294,967,295 bytes pass and 4,294,967,296 do not. Names
        // matched by neither branch keep the defaults, without a size limit.
        facts.largest_file = 0xFFFFFFFFu;
        facts.time_step = std::chrono::seconds(2);
    } else if (lower == "exfat") {
        facts.time_step = std::chrono::milliseconds(10);
    }
    return facts;
}

bool keeps_change_times(std::string_view file_system) {
    static constexpr std::string_view KEEPING[] = {"ext2",  "ext3", "ext4",    "xfs",    "btrfs",   "tmpfs", "f2fs",
                                                   "zfs",   "jfs",  "nilfs2",  "bcachefs", "reiserfs", "overlay",
                                                   "ntfs",  "refs"};
    const std::string lower = lower_text(file_system);
    for (const std::string_view keeping : KEEPING) {
        if (lower == keeping) return true;
    }
    return false;
}

void set_volume_facts_source(const VolumeFactsSource* new_source) { source = new_source; }

const VolumeFactsSource* volume_facts_source() { return source; }

VolumeFacts volume_facts(const Path& folder) {
    // Loaded once, so a source replaced meanwhile cannot turn null between the test and the call.
    if (const VolumeFactsSource* given = source.load()) {
        if (auto facts = given->facts_of(folder)) return *facts;
    }
    return platform::system_volume_facts(folder);
}

}  // namespace vellmorn
