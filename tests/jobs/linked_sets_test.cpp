#include "backupset/set_listing.h"
#include "copy/file_record.h"
#include "copy/set_linking.h"
#include "copy/tree_comparison.h"
#include "env/errors.h"
#include "env/folder_chain.h"
#include "env/fs_queries.h"
#include "jobs/jobs.h"
#include "jobs/set_deletion.h"
#include "jobs/verify.h"
#include "job_fixtures.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"
#ifndef _WIN32
#include "support/case_insensitive_mount.h"
#include "support/unprivileged.h"

#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::names_of;
using testing::read_file;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

// The sets of the backup location, oldest first.
std::vector<Path> sets_of(const Path& root) {
    std::vector<Path> sets;
    for (const ListedSet& set : list_backup_sets(root)) sets.insert(sets.begin(), set.folder);
    return sets;
}

// The files of a tree with their contents, relative path first: two trees that give the same
// hold the same.
std::vector<std::string> tree_contents(const Path& root) {
    std::vector<std::string> out;
    for (const std::string& file : testing::files_under(root)) {
        out.push_back(file + "=" + read_file(root / path_from_text(file)));
    }
    return out;
}

class LinkedSets : public ::testing::Test {
protected:
    // Backs up the profile (linking unless full) and gives the new set.
    Path backup(bool link_unchanged = true) {
        events = {};
        EXPECT_TRUE(run_backup_profile({.backup_root = root,
                                        .scope = ProfileScope::current,
                                        .current_user_profile = profile,
                                        .link_unchanged = link_unchanged},
                                       events));
        return sets_of(root).back();
    }
    static Path data(const Path& set) { return set / "Profiles" / "alice"; }
    // Whether the file at relative in both sets is one file on the disk.
    static bool linked(const Path& first, const Path& second, const std::string& relative) {
        const Path a = data(first) / path_from_text(relative);
        const Path b = data(second) / path_from_text(relative);
        return fs::equivalent(a, b) && names_of(b) == 2;
    }
    // The final dialog's text, whichever kind it was.
    std::string final_text() const {
        for (auto it = events.events.rbegin(); it != events.events.rend(); ++it) {
            if (it->name == "info" || it->name == "warning") return it->text;
        }
        return "";
    }
    static std::string time_of(const Path& set) {
        for (const ListedSet& listed : list_backup_sets(set.parent_path())) {
            if (listed.folder == set) return listed.time.substr(0, 16);
        }
        return "";
    }

    TempDir dir;
    Path profile = dir / "alice";
    Path root = dir / "backups";
    RecordingEvents events;
};

// Whatever changed since the first backup is copied; only what did not is linked, and the
// final dialog and the summary say how many of each.
TEST_F(LinkedSets, ASecondBackupLinksWhatIsUnchangedAndCopiesEveryChange) {
    write_file(profile / "Documents/same.txt", "same");
    write_file(profile / "Documents/deep/er/same.txt", "deep");
    write_file(profile / "notes.txt", "loose");
    write_file(profile / "Documents/grown.txt", "short");
    write_file(profile / "Documents/sneaky.bin", "1234");
    write_file(profile / "Desktop/mode.txt", "mode");
    write_file(profile / "Documents/kept.txt", "kept");
    const Path first = backup();
    // Gone from the first set since (a person tidied it): vouched for by nothing there.
    fs::remove(data(first) / "ProfileFolders/Documents/kept.txt");

    write_file(profile / "Documents/grown.txt", "longer now");
    write_file(profile / "Documents/new.txt", "new");
    // The same size and the modification time put back: only the system's change time tells.
    const auto modified = fs::last_write_time(profile / "Documents/sneaky.bin");
    write_file(profile / "Documents/sneaky.bin", "4321");
    fs::last_write_time(profile / "Documents/sneaky.bin", modified);
    fs::permissions(profile / "Desktop/mode.txt", fs::perms::owner_write | fs::perms::group_write,
                    fs::perm_options::remove);
    const Path second = backup();

    struct Case {
        const char* file;
        bool linked;
    };
    for (const Case& file :
         {Case{"ProfileFolders/Documents/same.txt", true}, Case{"ProfileFolders/Documents/deep/er/same.txt", true},
          Case{"LooseProfileFiles/notes.txt", true}, Case{"ProfileFolders/Documents/grown.txt", false},
          Case{"ProfileFolders/Documents/sneaky.bin", false}, Case{"ProfileFolders/Desktop/mode.txt", false}}) {
        EXPECT_EQ(file.linked, linked(first, second, file.file)) << file.file;
    }
    EXPECT_EQ(1u, names_of(data(second) / "ProfileFolders/Documents/new.txt"));
    EXPECT_EQ("4321", read_file(data(second) / "ProfileFolders/Documents/sneaky.bin"));
    EXPECT_EQ("1234", read_file(data(first) / "ProfileFolders/Documents/sneaky.bin"));

    // Each copy counted by why it was not linked.
    const std::string line = "3 files unchanged since " + time_of(first) +
                             " (linked), 5 copied (3 changed, 1 new, 1 gone from the previous backup), 25 bytes written";
    EXPECT_NE(std::string::npos, final_text().find(line + " in ")) << final_text();
    EXPECT_NE(std::string::npos, events.last("summary").text.find(" | " + line)) << events.last("summary").text;
}

// Each set stands on its own: with the first deleted the second verifies whole, and it
// restores the same profile as a full copy does; a third backup links from the second.
TEST_F(LinkedSets, DeletingTheFirstSetLeavesTheSecondWhole) {
    write_file(profile / "Documents/a.txt", "a");
    write_file(profile / "Documents/sub/b.txt", "bb");
    write_file(profile / "Pictures/c.jpg", "ccc");
    write_file(profile / "notes.txt", "loose");
    const Path first = backup();
    const Path second = backup();
    EXPECT_TRUE(linked(first, second, "ProfileFolders/Documents/sub/b.txt"));
    const Path full = backup(false);
    EXPECT_EQ(1u, names_of(data(full) / "ProfileFolders/Documents/sub/b.txt"));

    ASSERT_TRUE(run_delete_sets({{first}}, events));
    ASSERT_FALSE(path_exists(first));
    EXPECT_EQ(1u, names_of(data(second) / "ProfileFolders/Documents/sub/b.txt"));
    Comparison found;
    ASSERT_TRUE(run_verify_backup({second, profile}, events, found));
    EXPECT_TRUE(covers_profile(found));
    EXPECT_EQ(4u, found.identical);

    const Path from_linked = dir / "restored-linked";
    const Path from_full = dir / "restored-full";
    ASSERT_TRUE(run_restore_profile({second, from_linked, RestoreTarget::current}, events));
    ASSERT_TRUE(run_restore_profile({full, from_full, RestoreTarget::current}, events));
    EXPECT_EQ(tree_contents(from_full), tree_contents(from_linked));
    EXPECT_EQ(tree_contents(profile), tree_contents(from_linked));

    // The newest complete set is the full one: the next links from it.
    const Path third = backup();
    EXPECT_TRUE(
        fs::equivalent(data(full) / "ProfileFolders/Documents/a.txt", data(third) / "ProfileFolders/Documents/a.txt"));
}

// Nothing is linked from a set that no manifest makes whole, one with no record (an earlier
// version's), or another profile's.
TEST_F(LinkedSets, OnlyACompleteSetOfTheSameProfileWithItsRecordIsLinkedFrom) {
    write_file(profile / "Documents/a.txt", "a");
    write_file(dir / "bob/Documents/b.txt", "b");
    struct Case {
        const char* name;
        void (*spoil)(const Path& set);
    };
    for (const Case& earlier :
         {Case{"without a manifest", [](const Path& set) { fs::remove(set / "backup_manifest.json"); }},
          Case{"without a record", [](const Path& set) { fs::remove(set / path_from_text(FILE_RECORD_NAME)); }},
          Case{"of another profile", [](const Path&) {}}}) {
        fs::remove_all(root);
        if (std::string(earlier.name) == "of another profile") {
            ASSERT_TRUE(run_backup_profile({root, ProfileScope::current, dir / "bob"}, events));
        } else {
            earlier.spoil(backup());
        }
        const Path second = backup();
        EXPECT_EQ(1u, names_of(data(second) / "ProfileFolders/Documents/a.txt")) << earlier.name;
        EXPECT_EQ(std::string::npos, final_text().find("(linked)")) << earlier.name << ": " << final_text();
    }
}

TEST_F(LinkedSets, AChromeBackupLinksWhatIsUnchanged) {
    const Path chrome = profile / "AppData/Local/Google/Chrome/User Data";
    write_file(chrome / "Default/Bookmarks", "marks");
    write_file(chrome / "Local State", "state");
    const auto chrome_backup = [&](bool link_unchanged) {
        events = {};
        EXPECT_TRUE(run_backup_chrome_only({root, profile, link_unchanged}, events));
        return sets_of(root).back();
    };
    const Path first = chrome_backup(true);
    const Path second = chrome_backup(true);
    EXPECT_TRUE(
        fs::equivalent(first / "ChromeUserData/Default/Bookmarks", second / "ChromeUserData/Default/Bookmarks"));
    EXPECT_NE(std::string::npos, final_text().find("2 files unchanged since")) << final_text();
    const Path full = chrome_backup(false);
    EXPECT_EQ(1u, names_of(full / "ChromeUserData/Default/Bookmarks"));
}

// A previous record is read only as a regular file no larger than the new backup's files
// account for (1 KiB each, and 1 MiB besides): a larger one vouches for nothing, and says
// why, and a backup after it copies every file.
TEST_F(LinkedSets, ARecordLargerThanTheFilesAccountForVouchesForNothing) {
    write_file(profile / "Documents/a.txt", "a");
    write_file(profile / "notes.txt", "loose");
    const Path first = backup();
    const Path record = first / path_from_text(FILE_RECORD_NAME);
    const std::string written = read_file(record);
    constexpr std::uint64_t FILES = 3;
    constexpr std::size_t LIMIT = (std::size_t{1} << 20) + FILES * 1024;
    // Digits without an end after the entries: a damaged end, which vouches for nothing more.
    for (const std::size_t size : {LIMIT, LIMIT + 1}) {
        SCOPED_TRACE(size);
        write_file(record, written + std::string(size - written.size(), '7'));
        const Path next = dir / ("next " + std::to_string(size));
        fs::create_directories(next);
        const SetLinking linking(next, first, FILES);
        EXPECT_EQ(size == LIMIT, linking.linking());
        if (size == LIMIT) {
            EXPECT_FALSE(linking.previous_unreadable());
        } else {
            ASSERT_TRUE(linking.previous_unreadable());
            EXPECT_EQ(oversized_file_error(), linking.previous_unreadable()->code());
        }
    }

    // 3 GiB of it: read no further than the limit.
    fs::resize_file(record, std::uintmax_t{3} << 30);
    const Path second = backup();
    EXPECT_EQ(1u, names_of(data(second) / "ProfileFolders/Documents/a.txt"));
    EXPECT_EQ(1u, names_of(data(second) / "LooseProfileFiles/notes.txt"));
    EXPECT_EQ(std::string::npos, final_text().find("(linked)")) << final_text();
}

// A copy in the previous set written in place, its size and modification time as before
// (as bit rot or a careless program leaves it), is copied afresh from the profile: its change
// time moved, so its bytes are read, and they no longer have their checksum. The final
// dialog says that the previous backup is damaged.
TEST_F(LinkedSets, ACopyChangedInThePreviousSetIsCopiedAgainNotLinked) {
    write_file(profile / "Documents/letter.txt", "good");
    write_file(profile / "Documents/other.txt", "fine");
    const Path first = backup();
    const Path copy = data(first) / "ProfileFolders/Documents/letter.txt";
    const auto modified = fs::last_write_time(copy);
    write_file(copy, "evil");
    fs::last_write_time(copy, modified);

    const Path second = backup();
    EXPECT_EQ("good", read_file(data(second) / "ProfileFolders/Documents/letter.txt"));
    EXPECT_FALSE(linked(first, second, "ProfileFolders/Documents/letter.txt"));
    EXPECT_TRUE(linked(first, second, "ProfileFolders/Documents/other.txt"));
#ifdef _WIN32
    // Under Wine the rewritten copy no longer looks as written (its times or attributes
    // read back otherwise), which tells the change before its bytes are read.
    EXPECT_NE(std::string::npos, final_text().find("1 copied (1 changed)")) << final_text();
#else
    EXPECT_NE(std::string::npos, final_text().find("1 copied (1 damaged in the previous backup)")) << final_text();
    EXPECT_NE(std::string::npos, final_text().find("1 file of the previous backup no longer matched")) << final_text();
#endif
}

// Deleting a set that shared copies with the newest moves their change times (one name
// fewer): the next backup reads them once against their checksums and links them, and the
// one after links them without reading.
TEST_F(LinkedSets, CopiesSharedWithADeletedSetAreReadOnceAndLinked) {
    write_file(profile / "Documents/a.txt", "a");
    write_file(profile / "Pictures/b.jpg", "bb");
    const Path first = backup();
    const Path second = backup();
    ASSERT_TRUE(run_delete_sets({{first}}, events));
    const Path third = backup();
    EXPECT_TRUE(linked(second, third, "ProfileFolders/Documents/a.txt"));
    EXPECT_TRUE(linked(second, third, "ProfileFolders/Pictures/b.jpg"));
    EXPECT_NE(std::string::npos, final_text().find("2 files unchanged since")) << final_text();
    const Path fourth = backup();
    EXPECT_TRUE(fs::equivalent(data(third) / "ProfileFolders/Pictures/b.jpg",
                               data(fourth) / "ProfileFolders/Pictures/b.jpg"));
}

// A restore onto a profile that already holds every file changes nothing of them, not even
// their times: the next backup links every file.
TEST_F(LinkedSets, ARestoreThatChangedNothingLeavesEveryFileLinkable) {
    write_file(profile / "Documents/a.txt", "a");
    write_file(profile / "Documents/sub/b.txt", "bb");
    write_file(profile / "notes.txt", "loose");
    const Path first = backup();
    ASSERT_TRUE(run_restore_profile({first, profile, RestoreTarget::current}, events));
    EXPECT_NE(std::string::npos, final_text().find("Nothing needed restoring")) << final_text();
    backup();
    EXPECT_NE(std::string::npos, final_text().find("3 files unchanged since " + time_of(first) + " (linked), 0 copied"))
        << final_text();
}

// A set made before checksums vouches for nothing: the backup after it copies every file once
// and says why, and the one after that links again.
TEST_F(LinkedSets, ASetWithoutChecksumsIsNotLinkedFrom) {
    write_file(profile / "Documents/a.txt", "a");
    const Path first = backup();
    testing::write_record_without_checksums(first);
    const Path second = backup();
    EXPECT_FALSE(linked(first, second, "ProfileFolders/Documents/a.txt"));
    EXPECT_NE(std::string::npos, final_text().find("made by an earlier version without checksums")) << final_text();
    const Path third = backup();
    EXPECT_TRUE(linked(second, third, "ProfileFolders/Documents/a.txt"));
}

#ifndef _WIN32
// Files on a drive whose file system keeps no change time of its own (exFAT here) are copied,
// not linked: a container changed with its time put back would look unchanged there. The
// final dialog says why once.
TEST_F(LinkedSets, FilesOnADriveWithoutChangeTimesAreCopied) {
    const testing::CaseInsensitiveMount drive(dir.path());
    if (!drive.mounted()) GTEST_SKIP() << "no exFAT drive: " << drive.why_not();
    profile = drive.path() / "alice";
    write_file(profile / "Documents/container.bin", "1234");
    write_file(profile / "Documents/notes.txt", "notes");
    const Path first = backup();
    const auto modified = fs::last_write_time(profile / "Documents/container.bin");
    write_file(profile / "Documents/container.bin", "4321");
    fs::last_write_time(profile / "Documents/container.bin", modified);
    const Path second = backup();
    EXPECT_EQ("4321", read_file(data(second) / "ProfileFolders/Documents/container.bin"));
    EXPECT_FALSE(linked(first, second, "ProfileFolders/Documents/notes.txt"));
    const std::string text = final_text();
    const std::string note = "does not keep the time of a file's last change";
    EXPECT_NE(std::string::npos, text.find(note)) << text;
    EXPECT_EQ(text.find(note), text.rfind(note)) << text;
}

// A previous record that is no regular file is not read: a named pipe is not waited on, a
// link (to /dev/zero, say) not followed. It vouches for nothing and says why, and a backup
// after it copies every file; the test finishing proves that nothing waits.
TEST_F(LinkedSets, ARecordThatIsNoRegularFileVouchesForNothing) {
    write_file(profile / "Documents/a.txt", "a");
    const Path first = backup();
    const Path record = first / path_from_text(FILE_RECORD_NAME);
    struct Case {
        const char* what;
        std::function<void()> make;
        std::error_code code;
    };
    const Case cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(0, mkfifo(record.c_str(), 0644)); }, not_an_ordinary_file_error()},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", record); }, platform::link_error()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(record);
        c.make();
        const Path next = dir / c.what;
        fs::create_directories(next);
        const SetLinking linking(next, first, 1);
        EXPECT_FALSE(linking.linking());
        ASSERT_TRUE(linking.previous_unreadable());
        EXPECT_EQ(c.code, linking.previous_unreadable()->code());

        const Path second = backup();
        EXPECT_EQ(1u, names_of(data(second) / "ProfileFolders/Documents/a.txt"));
        EXPECT_EQ(std::string::npos, final_text().find("(linked)")) << final_text();
        // The next backup links from the first again.
        fs::remove_all(second);
    }
}

// A user's backup after root's set in the same location: the system refuses to link root's
// files for the user (protected hard links), and the refusal says that it is for that.
TEST_F(LinkedSets, LinksToAnotherAccountsSetAreRefusedForThatReason) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a set of another account";
    if (read_file(path_from_text("/proc/sys/fs/protected_hardlinks")) != "1\n") {
        GTEST_SKIP() << "hard links are not protected here (fs.protected_hardlinks)";
    }
    write_file(profile / "Documents/a.txt", "a");
    const Path first = backup();
    // The user may write the location and read root's set, as root's backup left it.
    for (const Path& folder : {dir.path(), root}) fs::permissions(folder, fs::perms::all);
    fs::permissions(first, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    const Path next = root / "the user's set";
    const int status = testing::run_unprivileged([&] {
        fs::create_directories(next);
        const SetLinking linking(next, first, 1);
        if (linking.previous_unreadable()) return 2;
        return !linking.linking() && linking.refusal() == platform::LinkRefusal::other_account ? 0 : 1;
    });
    EXPECT_EQ(0, status);

    // Root may link its own set's files: nothing is refused then.
    const Path own = root / "root's set";
    fs::create_directories(own);
    const SetLinking linking(own, first, 1);
    EXPECT_TRUE(linking.linking());
    EXPECT_FALSE(linking.refusal());
}

// A drive that takes no hard links (exFAT here, as FAT32 and some shares) gets full copies,
// and the final dialog says so once.
TEST_F(LinkedSets, ADriveWithoutLinksGetsFullCopiesAndSaysSoOnce) {
    const testing::CaseInsensitiveMount drive(dir.path());
    if (!drive.mounted()) GTEST_SKIP() << "no exFAT drive: " << drive.why_not();
    root = drive.path() / "backups";
    for (int i = 0; i < 5; ++i) write_file(profile / ("Documents/" + std::to_string(i) + ".txt"), "text");
    backup();
    const Path second = backup();
    EXPECT_EQ("text", read_file(data(second) / "ProfileFolders/Documents/3.txt"));
    const std::string note = "Unchanged files were copied again, not linked to the previous backup: the drive of " +
                             path_text(root) + " cannot link them.";
    const std::string text = events.last("info").text;
    const std::size_t at = text.find(note);
    EXPECT_NE(std::string::npos, at) << text;
    EXPECT_EQ(std::string::npos, text.find(note, at + 1)) << text;
    EXPECT_NE(std::string::npos, text.find("Copied 5 files")) << text;
    fs::create_directories(root / "next");
    EXPECT_EQ(platform::LinkRefusal::drive_cannot_link, SetLinking(root / "next", second, 5).refusal());
}
#endif

}  // namespace
}  // namespace vellmorn
