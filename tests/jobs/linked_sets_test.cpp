#include "backupset/set_listing.h"
#include "copy/set_linking.h"
#include "copy/tree_comparison.h"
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
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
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

// How many names the file has on its volume (std::filesystem says 1 for any file on
// Windows).
std::uint64_t names_of(const Path& file) {
    return platform::FolderChain(file.parent_path(), false).stored_file(file.filename()).names;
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
    const Path first = backup();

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

    const std::string line = "3 files unchanged since " + time_of(first) + " (linked), 4 copied, 21 bytes written";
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

#ifndef _WIN32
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
    const std::string text = events.last("warning").text;
    const std::size_t at = text.find(note);
    EXPECT_NE(std::string::npos, at) << text;
    EXPECT_EQ(std::string::npos, text.find(note, at + 1)) << text;
    EXPECT_NE(std::string::npos, text.find("Copied 5 files")) << text;
}
#endif

}  // namespace
}  // namespace vellmorn
