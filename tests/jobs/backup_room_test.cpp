// What the backup question says of the room a profile backup needs: the size it copies, as
// the backup itself counts and copies it, the free space of the backup drive, measured for
// real on a small tmpfs, and the files a FAT32 drive cannot hold.

#include "env/volume_facts.h"
#include "jobs/backup_room.h"
#include "jobs/jobs.h"
#include "jobs/progress_text.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#ifndef _WIN32
#include "support/small_drive_posix.h"
#endif

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;
using testing::write_sparse;

constexpr std::uint64_t GIB = std::uint64_t{1} << 30;
// 4,294,967,295 bytes, one less than 4 GiB, so a file of exactly 4 GiB is already too large.
constexpr std::uint64_t FAT32_LARGEST = 4 * GIB - 1;

// The list must be one that parse_item_choice accepts, because the result is used without a check.
ItemChoice choice(const char* list) { return *parse_item_choice(list); }


// Folders below root are on a FAT32 drive; the rest as the system says.
class Fat32Below final : public VolumeFactsSource {
public:
    // The object registers itself for as long as it lives, so a test limits the FAT32 answer to a
    // block by declaring it there.
    explicit Fat32Below(Path root) : root_(std::move(root)) { set_volume_facts_source(this); }
    ~Fat32Below() { set_volume_facts_source(nullptr); }
    // The registration points at this one object. A copy going out of scope would clear it while
    // the first was still meant to answer.
    Fat32Below(const Fat32Below&) = delete;
    Fat32Below& operator=(const Fat32Below&) = delete;

    std::optional<VolumeFacts> facts_of(const Path& folder) const override {
        // nullopt hands the folder back to the system's own facts, so the profiles outside root
        // keep their real drive.
        if (!lies_inside(folder, root_)) return std::nullopt;
        return facts_of_file_system("FAT32");
    }

private:
    Path root_;
};


// The backup location lies inside alice's Documents, one of the folders being backed up, so a
// count that walked into it would take in earlier sets as well. Tests measure the room first and
// can then run a real backup to compare.
class BackupRoomOfProfiles : public ::testing::Test {
protected:
    // Each counted file has a size of its own, so a wrong total points to the file that was missed
    // or added. desktop.ini, the AppData folder inside Documents and NTUSER.DAT are there to be
    // left out: Documents must come to 100 + 20 = 120 bytes, and the loose files to the 5 of
    // notes.txt.
    void SetUp() override {
        write_file(alice / "Documents/report.txt", std::string(100, 'r'));
        write_file(alice / "Documents/Letters/to bank.txt", std::string(20, 'b'));
        write_file(alice / "Documents/desktop.ini", "[.ShellClassInfo]");
        write_file(alice / "Documents/AppData/cache.bin", std::string(50, 'c'));
        write_file(alice / "Pictures/beach.jpg", std::string(300, 'p'));
        write_file(alice / "Videos/film.mkv", std::string(4000, 'v'));
        write_file(alice / "notes.txt", "loose");
        write_file(alice / "NTUSER.DAT", "hive");
        write_file(bob / "Documents/plan.txt", std::string(7, 'q'));
        write_file(bob / "Music/song.mp3", std::string(900, 'm'));
    }

    // Runs the backup itself and gives how many files, and bytes, its new set holds.
    std::pair<std::uint64_t, std::uint64_t> copied_by_backup(const ItemChoice& items) {
        // What is in the location beforehand is remembered, and the new set is found as the folder
        // that was not there. The location must already exist, since directory_iterator throws on
        // a missing folder.
        std::set<Path> before;
        for (const auto& entry : fs::directory_iterator(root)) before.insert(entry.path());
        RecordingEvents events;
        // Linking is off, to match the false passed to backup_room in the comparison, so that
        // unchanged files from the previous row's set are not linked in place of being copied.
        EXPECT_TRUE(run_backup_profile({.backup_root = root,
                                        .scope = ProfileScope::current,
                                        .current_user_profile = alice,
                                        .users_root = users,
                                        .link_unchanged = false,
                                        .items = items},
                                       events));
        std::pair<std::uint64_t, std::uint64_t> copied;
        for (const auto& entry : fs::directory_iterator(root)) {
            if (before.count(entry.path()) != 0 || !entry.is_directory()) continue;
            // Only the files below Profiles are counted, because what the backup writes beside
            // them, such as its manifest, is not part of the size that was promised.
            for (const auto& file : fs::recursive_directory_iterator(entry.path() / "Profiles")) {
                if (!file.is_regular_file()) continue;
                ++copied.first;
                copied.second += file.file_size();
            }
        }
        return copied;
    }

    // dir must stay the first member: the paths below are built from it, and members are
    // initialised in the order they are declared.
    TempDir dir;
    Path users = dir / "Users";
    Path alice = dir / "Users/alice";
    Path bob = dir / "Users/bob";
    Path root = dir / "Users/alice/Documents/Backups";
};

TEST_F(BackupRoomOfProfiles, CountsWhatTheChosenItemsHoldAsTheBackupCopiesThem) {
    struct Case {
        const char* items;
        bool with_bob;
        std::uint64_t files;
        std::uint64_t bytes;
    };
    // For alice alone everything comes to 4,425 bytes in 5 files; folders she does not have, such
    // as Music, add nothing and are no error. With bob, Documents and Music give 100 + 20 + 7 +
    // 900 = 1,027 bytes in 4 files.
    const Case cases[] = {
        {"Desktop,Documents,Pictures,Music,Downloads,Videos,LooseFiles", false, 5, 100 + 20 + 300 + 4000 + 5},
        {"Documents", false, 2, 120},
        {"Pictures,LooseFiles", false, 2, 305},
        {"LooseFiles", false, 1, 5},
        {"Music", false, 0, 0},
        {"Documents,Music", true, 4, 120 + 7 + 900},
        {"Music,LooseFiles", true, 2, 900 + 5},
    };
    // An earlier backup kept in the location, inside Documents: the backup leaves it out, and
    // so must the count of what it copies. So do the sets the table's backups make there.
    write_file(root / "profile_backup_2024-01-02_03-04-05/backup_manifest.json", "{}");
    // Large enough to stand out: if the old set were counted, the Documents row would give 8,122
    // bytes in place of 120.
    write_file(root / "profile_backup_2024-01-02_03-04-05/Profiles/alice/big.bin", std::string(8000, 's'));
    for (const Case& c : cases) {
        std::vector<KnownFolders> profiles{find_known_folders(alice)};
        if (c.with_bob) profiles.push_back(find_known_folders(bob));
        const BackupRoom room = backup_room(profiles, users, choice(c.items), root, false);
        EXPECT_EQ(c.files, room.files_to_copy) << c.items;
        EXPECT_EQ(c.bytes, room.bytes_to_copy) << c.items;
        EXPECT_FALSE(room.at_most) << c.items;
        EXPECT_EQ(0u, room.too_large_count) << c.items;
        // The helper backs up the current profile only, which is alice, so rows with bob have no
        // real backup to be compared with.
        if (!c.with_bob) {
            EXPECT_EQ(std::make_pair(room.files_to_copy, room.bytes_to_copy), copied_by_backup(choice(c.items)))
                << c.items;
        }
    }
}

TEST_F(BackupRoomOfProfiles, FitsWithPlentyOfRoomAndSaysSo) {
    const BackupRoom room =
        backup_room({find_known_folders(alice)}, users, ItemChoice::everything(), dir / "Backups/not made yet", true);
    // An assertion that ends the test, since the value is dereferenced right below. The location
    // does not exist yet, so the free space has to come from the drive it would be made on.
    ASSERT_TRUE(room.free_bytes.has_value());
    // The test folder's drive has far more than these few kilobytes free.
    EXPECT_GT(*room.free_bytes, room.bytes_to_copy);
    EXPECT_TRUE(room.fits());
    EXPECT_TRUE(room.at_most);
    EXPECT_FALSE(room.largest_file.has_value());
    // The five files hold 4,425 bytes, and 4,425 / 1,024 is 4.3 when rounded. The words "at most"
    // and the note on linking come from the true passed as the last argument.
    EXPECT_EQ(
        "To copy: at most 4.3 KB in 5 files (files unchanged since the previous backup are linked, not copied "
        "again)\nFree on the backup drive: " +
            size_text(*room.free_bytes),
        backup_room_lines(room));
    // The question only looks: the location is made by the backup.
    EXPECT_FALSE(fs::exists(dir / "Backups"));
}

TEST_F(BackupRoomOfProfiles, OnASmallDriveABackupLargerThanItsFreeSpaceDoesNotFit) {
#ifdef _WIN32
    GTEST_SKIP() << "a small drive of its own is mounted only on Linux";
#else
    const testing::SmallDrive drive(dir / "stick", "256k");
    if (!drive.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << drive.error();
    write_file(alice / "Downloads/installer.iso", std::string(std::size_t{1} << 20, 'i'));
    // Measured once, before the table is built, and used for every row. That holds because nothing
    // in the loop writes to the drive.
    const std::uint64_t free = fs::space(dir / "stick").available;
    ASSERT_GT(free, 0u);
    // With at most 262,144 bytes free, the download of 1,048,576 bytes cannot fit. This also keeps
    // the unsigned subtractions in the verdicts from wrapping below zero.
    ASSERT_LE(free, 256u << 10);
    const std::uint64_t downloads = 1u << 20;
    struct Case {
        const char* items;
        bool linked;
        const char* files;
        std::uint64_t bytes;
        std::string verdict;  // the line after the free space; empty when it fits
    };
    // If all 262,144 bytes were free, the first row would ask for 1,048,696 - 262,144 = 786,552
    // bytes more. The second may link files, so its need is an upper bound and the verdict says
    // "may not". The third needs 125 bytes and gets no verdict line.
    const Case cases[] = {
        {"Documents,Downloads", false, " in 3 files", 120 + downloads,
         "\nIt does not fit: free up " + size_text(120 + downloads - free) +
             " on the drive, or choose another backup location or fewer folders."},
        {"Downloads", true, " in 1 file", downloads,
         "\nIt may not fit: free up " + size_text(downloads - free) +
             " on the drive to be sure, or choose another backup location or fewer folders."},
        {"Documents,LooseFiles", false, " in 3 files", 125, ""},
    };
    for (const Case& c : cases) {
        // The location lies two folders below the drive's top, neither made yet.
        const BackupRoom room =
            backup_room({find_known_folders(alice)}, users, choice(c.items), dir / "stick/Backups/alice", c.linked);
        EXPECT_EQ(c.bytes, room.bytes_to_copy) << c.items;
        EXPECT_EQ(std::optional(free), room.free_bytes) << c.items;
        // An empty verdict marks a row that fits, so fits() and the text are held to the same
        // answer.
        EXPECT_EQ(c.verdict.empty(), room.fits()) << c.items;
        EXPECT_EQ("To copy: " + std::string(c.linked ? "at most " : "") + size_text(c.bytes) + c.files +
                      (c.linked ? " (files unchanged since the previous backup are linked, not copied again)" : "") +
                      "\nFree on the backup drive: " + size_text(free) + c.verdict,
                  backup_room_lines(room))
            << c.items;
    }
    // Measuring must leave the drive as it was, even though the location's two folders were
    // missing each time.
    EXPECT_FALSE(fs::exists(dir / "stick/Backups"));
#endif
}

TEST_F(BackupRoomOfProfiles, OnAFat32DriveTheFilesOverItsLimitAreNamed) {
    // One file over the limit in each folder and among the loose files, so that the order
    // they are met in is the folders' order; beside them a file just at the limit, one the
    // backup skips by name, and one of a profile not backed up.
    const std::vector<Path> over = {
        alice / "Desktop/disk.vhd",    alice / "Documents/archive.zip", alice / "Pictures/panorama.tif",
        alice / "Music/concert.flac",  alice / "Downloads/linux.iso",   alice / "Videos/holiday.mkv",
        alice / "virtual machine.vdi",
    };
    // One byte over the limit, the smallest size that must be refused; together with the file just
    // at the limit this pins down the comparison.
    for (const Path& file : over) write_sparse(file, FAT32_LARGEST + 1);
    write_sparse(alice / "Videos/just fits.mkv", FAT32_LARGEST);
    write_sparse(alice / "Documents/Thumbs.db", 5 * GIB);
    write_sparse(bob / "Videos/not chosen.mkv", 5 * GIB);
    fs::create_directories(dir / "stick");
    const std::vector<KnownFolders> profiles = {find_known_folders(alice)};
    {
        // Kept in a block of its own: its end takes the FAT32 answer away again, so the last part
        // of the test sees the drive as the system describes it.
        const Fat32Below fat32(dir / "stick");
        const BackupRoom room = backup_room(profiles, users, ItemChoice::everything(), dir / "stick/Backups", false);
        EXPECT_EQ("FAT32", room.file_system);
        EXPECT_EQ(std::optional(FAT32_LARGEST), room.largest_file);
        EXPECT_EQ(7u, room.too_large_count);
        // The count covers all 7 files, but only the first 5 met are kept by name, which bounds
        // the length of the question. The holiday film and the virtual machine are the two left to
        // "(and 2 more)".
        EXPECT_EQ(std::vector<Path>(over.begin(), over.begin() + 5), room.too_large);
        // The 7 files over the limit, the one just at it and the 5 from SetUp. Thumbs.db and bob's
        // film are not among them.
        EXPECT_EQ(13u, room.files_to_copy);
        // Files that are too large still count towards the size to copy: 7 times 4 GiB, then 4 GiB
        // - 1, then 4,425 bytes, which makes 34,359,742,792.
        EXPECT_EQ(7 * (FAT32_LARGEST + 1) + FAT32_LARGEST + 100 + 20 + 300 + 4000 + 5, room.bytes_to_copy);
        std::string named = "\nThese 7 files are larger than the backup drive (FAT32) can hold and will not be copied:";
        for (std::size_t i = 0; i < 5; ++i) named += "\n" + path_text(over[i]);
        named += "\n(and 2 more)";
        const std::string lines = backup_room_lines(room);
        // Only the end of the text is compared, because the lines before it give the free space,
        // which differs from machine to machine.
        EXPECT_TRUE(lines.size() >= named.size() &&
                    lines.compare(lines.size() - named.size(), named.size(), named) == 0)
            << lines;

        // A narrower choice must narrow the list too. Of the two large films only the one over the
        // limit is named, and below, Documents names its archive but not Thumbs.db, which is
        // larger still.
        const BackupRoom videos = backup_room(profiles, users, choice("Videos"), dir / "stick/Backups", false);
        EXPECT_EQ(1u, videos.too_large_count);
        EXPECT_EQ(std::vector<Path>{over[5]}, videos.too_large);

        const BackupRoom small = backup_room(profiles, users, choice("Documents"), dir / "stick/Backups", false);
        EXPECT_EQ(1u, small.too_large_count);
        EXPECT_EQ(std::vector<Path>{over[1]}, small.too_large);
    }
    // Where the drive holds files of any size, nothing is too large.
    const BackupRoom anywhere = backup_room(profiles, users, ItemChoice::everything(), dir / "Backups", false);
    EXPECT_FALSE(anywhere.largest_file.has_value());
    EXPECT_EQ(0u, anywhere.too_large_count);
    EXPECT_TRUE(anywhere.too_large.empty());
}

TEST(BackupRoom, FitsWhenTheFilesTakeNoMoreThanIsFreeOrTheFreeSpaceIsNotKnown) {
    struct Case {
        std::uint64_t bytes;
        std::optional<std::uint64_t> free;
        bool fits;
    };
    // Taking exactly what is free still fits, as 10 of 10 does, while 11 of 10 does not. Unknown
    // free space counts as fitting whatever the size, so a drive that cannot be measured gives no
    // warning.
    const Case cases[] = {
        {0, std::nullopt, true}, {50 * GIB, std::nullopt, true}, {0, 0, true}, {10, 10, true}, {11, 10, false},
        {1, 0, false},
    };
    for (const Case& c : cases) {
        BackupRoom room;
        room.bytes_to_copy = c.bytes;
        room.free_bytes = c.free;
        EXPECT_EQ(c.fits, room.fits()) << c.bytes << " of " << (c.free ? std::to_string(*c.free) : "unknown");
        // An upper bound is judged like an exact size. The flag changes how the verdict is worded,
        // not whether there is one.
        room.at_most = true;
        EXPECT_EQ(c.fits, room.fits()) << "at most " << c.bytes;
    }
}

TEST(BackupRoom, LinesSayTheSizeTheFreeSpaceAndWhatDoesNotFit) {
    // 3.2 and 1.1 times 2^30, rounded to whole bytes. Their difference is 2,254,857,831 bytes, the
    // 2.1 GB the verdicts below ask for.
    constexpr std::uint64_t SIZE = 3'435'973'837;  // 3.2 GiB
    constexpr std::uint64_t FREE = 1'181'116'006;  // 1.1 GiB
    const Path film = path_from_text("/home/alice/Videos/film.mkv");
    std::vector<Path> five;
    // Five is as many names as a BackupRoom keeps, so a count of 8 beside them has to end in "(and
    // 3 more)".
    for (const char* name : {"a.iso", "b.iso", "c.iso", "d.iso", "e.iso"}) {
        five.push_back(path_from_text("/home/alice/Downloads") / path_from_text(name));
    }
    struct Case {
        const char* label;
        BackupRoom room;
        std::string lines;
    };
    // Fields a row leaves out keep their defaults, and some rows test just that: without
    // free_bytes the line says "not known", and without file_system the drive is named with no
    // brackets after it. The rows also cover "1 file" against "1,204 files", and "no files" in
    // place of a size of zero. The last row has both troubles, and the lack of space, 40 - 30 = 10
    // GB, comes before the files that are too large.
    const Case cases[] = {
        {"fits",
         {.bytes_to_copy = SIZE, .files_to_copy = 1204, .free_bytes = 10 * GIB},
         "To copy: 3.2 GB in 1,204 files\nFree on the backup drive: 10.0 GB"},
        {"fits, linked",
         {.bytes_to_copy = SIZE, .files_to_copy = 1, .free_bytes = 10 * GIB, .at_most = true},
         "To copy: at most 3.2 GB in 1 file (files unchanged since the previous backup are linked, not copied "
         "again)\nFree on the backup drive: 10.0 GB"},
        {"does not fit",
         {.bytes_to_copy = SIZE, .files_to_copy = 1204, .free_bytes = FREE},
         "To copy: 3.2 GB in 1,204 files\nFree on the backup drive: 1.1 GB\nIt does not fit: free up 2.1 GB on the "
         "drive, or choose another backup location or fewer folders."},
        {"may not fit",
         {.bytes_to_copy = SIZE, .files_to_copy = 1204, .free_bytes = FREE, .at_most = true},
         "To copy: at most 3.2 GB in 1,204 files (files unchanged since the previous backup are linked, not copied "
         "again)\nFree on the backup drive: 1.1 GB\nIt may not fit: free up 2.1 GB on the drive to be sure, or choose "
         "another backup location or fewer folders."},
        {"free space not known",
         {.bytes_to_copy = 512, .files_to_copy = 2},
         "To copy: 512 bytes in 2 files\nFree on the backup drive: not known"},
        {"nothing to copy", {.free_bytes = 0}, "To copy: no files\nFree on the backup drive: 0 bytes"},
        {"one file too large",
         {.bytes_to_copy = 5 * GIB,
          .files_to_copy = 1,
          .free_bytes = 20 * GIB,
          .file_system = "FAT32",
          .largest_file = FAT32_LARGEST,
          .too_large = {film},
          .too_large_count = 1},
         "To copy: 5.0 GB in 1 file\nFree on the backup drive: 20.0 GB\nThis file is larger than the backup drive "
         "(FAT32) can hold and will not be copied:\n" +
             path_text(film)},
        {"more too large than are named",
         {.bytes_to_copy = 40 * GIB,
          .files_to_copy = 8,
          .free_bytes = 30 * GIB,
          .largest_file = FAT32_LARGEST,
          .too_large = five,
          .too_large_count = 8},
         "To copy: 40.0 GB in 8 files\nFree on the backup drive: 30.0 GB\nIt does not fit: free up 10.0 GB on the "
         "drive, or choose another backup location or fewer folders.\nThese 8 files are larger than the backup drive "
         "can hold and will not be copied:\n" +
             path_text(five[0]) + "\n" + path_text(five[1]) + "\n" + path_text(five[2]) + "\n" + path_text(five[3]) +
             "\n" + path_text(five[4]) + "\n(and 3 more)"},
    };
    // The whole text is compared, so a change to the wording, the order of the lines or a line
    // break has to be made in this table as well.
    for (const Case& c : cases) EXPECT_EQ(c.lines, backup_room_lines(c.room)) << c.label;
}

}  // namespace
}  // namespace vellmorn
