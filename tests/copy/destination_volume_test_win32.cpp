// A copy onto a drive whose file system keeps less than NTFS: its facts come from the test,
// as no FAT32 stick is at hand, and the files are real.

#include "copy/copy_engine.h"
#include "env/listing_seam.h"
#include "env/volume_facts.h"
#include "support/temp_dir.h"
#include "tree_helpers.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <string>

namespace vellmorn {
namespace {

using testing::copy_recorded;
using testing::CopyRecord;
using testing::failed_below;
using testing::partial_files_of;
using testing::read_file;
using testing::TempDir;
using testing::tree_listing;
using testing::write_file;
using testing::write_sparse;

// 64 bits wide from the start: 4 * GIB is 2^32, which a 32-bit type cannot hold.
constexpr std::uint64_t GIB = std::uint64_t{1} << 30;

// The given facts for every folder below root; the system's elsewhere.
class FactsBelow final : public VolumeFactsSource {
public:
    // Registers its own address, so the object must stay in place and alive for as long as copies
    // ask for volume facts; that is why it cannot be copied.
    FactsBelow(Path root, VolumeFacts facts) : root_(std::move(root)), facts_(std::move(facts)) {
        set_volume_facts_source(this);
    }
    // Goes back to no source at all, not to an earlier one, so two of these must not be alive at
    // once.
    ~FactsBelow() { set_volume_facts_source(nullptr); }
    FactsBelow(const FactsBelow&) = delete;
    FactsBelow& operator=(const FactsBelow&) = delete;

    std::optional<VolumeFacts> facts_of(const Path& folder) const override {
        // Compares whole path components, not characters: a root ending in "dst" covers "dst" and
        // "dst/a" but not "dst2". Both end iterators are passed because folder may be shorter than
        // root_.
        const auto [end, ignored] = std::mismatch(root_.begin(), root_.end(), folder.begin(), folder.end());
        if (end != root_.end()) return std::nullopt;
        return facts_;
    }

private:
    Path root_;
    VolumeFacts facts_;
};

// The additions are shared by the whole process and matched by name. Clearing them at both ends of
// a scope keeps marks left earlier out of this case and this case's marks out of the next.
class ListingAdditions {
public:
    ListingAdditions() { platform::clear_listing_additions(); }
    ~ListingAdditions() { platform::clear_listing_additions(); }
    ListingAdditions(const ListingAdditions&) = delete;
    ListingAdditions& operator=(const ListingAdditions&) = delete;
};


// Encryption is switched on by hand, so that a file marked encrypted is expected to copy here
// without the user's consent to decrypt it.
VolumeFacts ntfs() {
    VolumeFacts facts = facts_of_file_system("NTFS");
    facts.keeps_encryption = true;
    return facts;
}

TEST(DestinationVolume, AFileTheDriveCannotTakeFailsAloneAndTheRestIsCopied) {
    struct Case {
        const char* label;
        VolumeFacts volume;
        bool decrypt;  // the user agreed to encrypted files written decrypted
        std::map<std::string, std::string> failures;
    };
    const Case cases[] = {
        {"FAT32",
         facts_of_file_system("FAT32"),
         false,
         {{"disk image.vhd", "too large for FAT32"},
          {"secret.txt", "encrypted; the backup drive cannot keep it encrypted"}}},
        {"FAT32, decrypting agreed", facts_of_file_system("FAT32"), true, {{"disk image.vhd", "too large for FAT32"}}},
        {"NTFS", ntfs(), false, {}},
    };
    for (const Case& c : cases) {
        const ListingAdditions additions;
        TempDir dir;
        write_file(dir / "src/notes.txt", "notes");
        write_file(dir / "src/secret.txt", "secret");
        // Only the listing shows the file as encrypted; on disk it stays an ordinary file, so its
        // content can still be read and copied.
        platform::add_to_listing(Path("secret.txt"), {FILE_ATTRIBUTE_ENCRYPTED, 0});
        // Refused before any byte is read; not copied where the drive takes it.
        std::set<std::string> copied = {"notes.txt", "secret.txt"};
        // 4 GiB + 1 is 4294967297 bytes, two more than the 4294967295 a FAT32 file can hold.
        // Sparse, it need not fill the test machine's disk.
        if (!c.failures.empty()) write_sparse(dir / "src/disk image.vhd", 4 * GIB + 1);
        // The folder dst does not exist yet; the facts apply to it all the same, as they are
        // matched by path alone.
        const FactsBelow facts(dir / "dst", c.volume);
        CopyOptions options;
        options.decrypt = c.decrypt;

        const CopyRecord record = copy_recorded(dir / "src", dir / "dst", options);

        EXPECT_EQ(c.failures, failed_below(record, dir / "src")) << c.label;
        // Takes the refused names out of the expected set: FAT32 leaves notes.txt, FAT32 with
        // decrypting agreed leaves both text files, and NTFS loses none. Erasing the disk image
        // changes nothing, as it was never in the set.
        for (const auto& [name, reason] : c.failures) copied.erase(name);
        EXPECT_EQ(copied, tree_listing(dir / "dst")) << c.label;
        EXPECT_EQ("notes", read_file(dir / "dst/notes.txt")) << c.label;
        EXPECT_TRUE(partial_files_of(dir / "dst", "disk image.vhd").empty()) << c.label;
    }
}

FILETIME modification_time(const Path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    return data.ftLastWriteTime;
}

void set_modification_time(const Path& path, const FILETIME& time) {
    // Asks only for the right to write attributes, which is all that setting a time needs.
    const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // The null pointers leave the creation and access times as they are.
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
}

// Joins the two halves into one count of 100 ns steps, so that times can be added and compared as
// numbers. The high half is widened before the shift, since a 32-bit value cannot be shifted by
// 32.
std::int64_t ticks(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME filetime(std::int64_t ticks) {
    return {static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
}

TEST(DestinationVolume, AnIdenticalFileWhoseTimeTheDriveRoundedIsLeftAsItIs) {
    constexpr std::int64_t SECOND = 10'000'000;
    struct Case {
        const char* label;
        VolumeFacts volume;
        bool time_set;
    };
    const Case cases[] = {
        {"FAT32 keeps times to 2 s", facts_of_file_system("FAT32"), false},
        {"NTFS keeps them to 100 ns", ntfs(), true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / "src/photo.jpg", "photo");
        write_file(dir / "dst/photo.jpg", "photo");
        const std::int64_t source = ticks(modification_time(dir / "src/photo.jpg"));
        // Same content, one second apart: within the 2 s step of FAT32, so the difference may be
        // mere rounding, but ten million steps on NTFS, where it is real and the time is
        // corrected.
        set_modification_time(dir / "dst/photo.jpg", filetime(source + SECOND));
        const FactsBelow facts(dir / "dst", c.volume);

        const CopyRecord record = copy_recorded(dir / "src", dir / "dst");

        ASSERT_EQ(1u, record.placed.size()) << c.label;
        // No content is written in either case; only the handling of the time differs.
        EXPECT_FALSE(record.placed[0].written) << c.label;
        EXPECT_EQ(c.time_set ? source : source + SECOND, ticks(modification_time(dir / "dst/photo.jpg"))) << c.label;
    }
}

}  // namespace
}  // namespace vellmorn
