// What the destination's file system allows, decided from its facts.

#include "env/errors.h"
#include "env/volume_facts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vellmorn {
namespace {

// Widened before the shift, so that products such as 4 * GIB + 1 are worked out in 64 bits.
constexpr std::uint64_t GIB = std::uint64_t{1} << 30;

// The encryption flag is set by hand on top of what the name gives, so the NTFS rows below rest on
// a volume known to keep encryption.
VolumeFacts ntfs() {
    VolumeFacts facts = facts_of_file_system("NTFS");
    facts.keeps_encryption = true;
    return facts;
}

TEST(VolumeFacts, WhatEachFileSystemTakes) {
    struct Case {
        const char* label;
        VolumeFacts volume;
        std::uint64_t size;
        bool encrypted;
        std::error_code refused;
    };
    // An empty error code means the file may go. The FAT32 limit is met from both sides: 4 GiB - 1
    // passes, 4 GiB + 1 is refused. In the last row both reasons hold, and the size is the one
    // that must be reported.
    const Case cases[] = {
        {"4 GiB + 1 on FAT32", facts_of_file_system("FAT32"), 4 * GIB + 1, false, too_large_for_volume_error()},
        {"4 GiB - 1 on FAT32", facts_of_file_system("FAT32"), 4 * GIB - 1, false, {}},
        {"4 GiB + 1 on exFAT", facts_of_file_system("exFAT"), 4 * GIB + 1, false, {}},
        {"4 GiB + 1 on a Linux FAT drive", facts_of_file_system("vfat"), 4 * GIB + 1, false,
         too_large_for_volume_error()},
        {"4 GiB + 1 on NTFS", ntfs(), 4 * GIB + 1, false, {}},
        {"encrypted to FAT32", facts_of_file_system("FAT32"), 10, true, cannot_stay_encrypted_error()},
        {"encrypted to exFAT", facts_of_file_system("exFAT"), 10, true, cannot_stay_encrypted_error()},
        {"encrypted to NTFS", ntfs(), 10, true, {}},
        {"encrypted and too large for FAT32", facts_of_file_system("FAT32"), 4 * GIB + 1, true,
         too_large_for_volume_error()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.refused, why_it_cannot_go(c.size, c.encrypted, c.volume)) << c.label;
    }
}

TEST(VolumeFacts, TimesAreTheSameWithinTheFileSystemsStep) {
    constexpr std::int64_t SECOND = 10'000'000;  // in 100 ns steps
    const std::int64_t t = 133'000'000 * SECOND;
    struct Case {
        const char* label;
        VolumeFacts volume;
        std::int64_t other;
        bool same;
    };
    // A difference counts as the same time only while it is smaller than the file system's step.
    // For FAT32 the step is 2 s: 19 * SECOND / 10 is 19,000,000 steps, or 1.9 s, and passes, while
    // exactly 2 s does not. For exFAT 50,000 steps (5 ms) pass and 100,000 (10 ms) do not. NTFS
    // tells a single step apart.
    const Case cases[] = {
        {"NTFS, equal", ntfs(), t, true},
        {"NTFS, 100 ns apart", ntfs(), t + 1, false},
        {"FAT32, rounded up by 1.9 s", facts_of_file_system("FAT32"), t + 19 * SECOND / 10, true},
        {"FAT32, 2 s apart", facts_of_file_system("FAT32"), t + 2 * SECOND, false},
        {"FAT32, an hour apart", facts_of_file_system("FAT32"), t - 3600 * SECOND, false},
        {"exFAT, 5 ms apart", facts_of_file_system("exFAT"), t + SECOND / 200, true},
        {"exFAT, 10 ms apart", facts_of_file_system("exFAT"), t + SECOND / 100, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.same, c.volume.same_time(t, c.other)) << c.label;
        // Asked the other way round too, since the answer must not depend on which time is the
        // later one.
        EXPECT_EQ(c.same, c.volume.same_time(c.other, t)) << c.label;
    }
}

TEST(VolumeFacts, TwoFoldersOfOneDriveShareItsSerialAndAGivenSourceOverridesTheSystem) {
    testing::TempDir dir;
    testing::write_file(dir / "a/file", "a");
    testing::write_file(dir / "b/file", "b");
    const VolumeFacts a = volume_facts(dir / "a");
    EXPECT_EQ(a.serial, volume_facts(dir / "b").serial);
    // The largest value stands for no limit, so this expects the temporary folder to lie on a
    // drive without FAT32's limit.
    EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(), a.largest_file);

    class FatAtB final : public VolumeFactsSource {
    public:
        explicit FatAtB(Path b) : b_(std::move(b)) {}
        std::optional<VolumeFacts> facts_of(const Path& folder) const override {
            // Only b itself gets an answer. For other folders nullopt leaves the question to the
            // system, which is what the check of still_a relies on.
            if (folder != b_) return std::nullopt;
            return facts_of_file_system("FAT32");
        }

    private:
        Path b_;
    };
    const FatAtB given(dir / "b");
    // The source is handed over as a pointer to a local object, so it has to be taken out again
    // before given goes out of scope. Both lookups are made in between, and their results are
    // checked after the reset.
    set_volume_facts_source(&given);
    const VolumeFacts b = volume_facts(dir / "b");
    const VolumeFacts still_a = volume_facts(dir / "a");
    set_volume_facts_source(nullptr);
    EXPECT_EQ("FAT32", b.file_system);
    EXPECT_EQ(a.file_system, still_a.file_system);
}

}  // namespace
}  // namespace vellmorn
