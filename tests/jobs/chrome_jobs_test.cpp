/*
 * Runs the Chrome-only backup and restore jobs on a small made-up profile in a temporary folder,
 * and checks the files, manifest and events they leave. A backup copies the profile's Chrome
 * folder into a new set under the backups folder, and a restore merges such a set into the Chrome
 * folder of the profile it is given. One recorder takes the events of successive jobs in a test
 * without being reset, so the checks mostly ask for the last event of a kind. The failing jobs
 * must also leave no folder behind.
 */
#include "backupset/manifest.h"
#include "env/fs_queries.h"
#include "jobs/jobs.h"
#include "job_fixtures.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::RecordedEvent;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

class ChromeJobs : public ::testing::Test {
protected:
    // This only builds the path; a test that needs the folder has to write files into it.
    Path chrome(const Path& profile) { return profile / "AppData/Local/Google/Chrome/User Data"; }

    // Writes eleven files: six that a backup keeps, two under cache folders, two named LOCK and
    // one debug log. The counts and byte totals in the tests below follow from these names and
    // contents, so a change here changes them too.
    void make_chrome_tree() {
        const Path data = chrome(profile);
        write_file(data / "Local State", "{}");
        write_file(data / "LOCK", "");
        write_file(data / "Default/Preferences", "prefs");
        write_file(data / "Default/Cache/Cache_Data/data_0", "cached");
        write_file(data / "Default/Code Cache/js/index", "cached");
        write_file(data / "Default/chrome_debug.log", "noise");
        // 000003.log has the same extension as the debug log above, but it is LevelDB's
        // write-ahead log and can hold records found nowhere else; a copy without it could lose
        // data.
        for (const char* name : {"CURRENT", "LOCK", "LOG", "MANIFEST-000001", "000003.log"}) {
            write_file(data / "Default/Local Storage/leveldb" / name, std::string("leveldb ") + name);
        }
    }

    // Must stay declared before profile and root, which are built from it in declaration order.
    TempDir dir;
    Path profile = dir / "alice";
    Path root = dir / "backups";
    RecordingEvents events;
};

TEST_F(ChromeJobs, BackupSkipsCachesAndLocksButKeepsLevelDbLogs) {
    make_chrome_tree();
    ASSERT_TRUE(run_backup_chrome_only({root, profile}, events));
    const Path set = testing::only_set(root);
    EXPECT_EQ(0u, path_name(set).rfind("chrome_backup_", 0));
    EXPECT_EQ((std::vector<std::string>{"Default/Local Storage/leveldb/000003.log",
                                        "Default/Local Storage/leveldb/CURRENT", "Default/Local Storage/leveldb/LOG",
                                        "Default/Local Storage/leveldb/MANIFEST-000001", "Default/Preferences",
                                        "Local State"}),
              testing::files_under(set / "ChromeUserData"));
    // The list above names files only, so an empty Cache folder would not show there.
    EXPECT_FALSE(path_exists(set / "ChromeUserData/Default/Cache"));
    EXPECT_EQ("Done: Chrome | Not present: None | Not copied: None", events.last("summary").text);

    // Six files counted, nine met (two LOCKs and a debug log skipped): the skipped ones
    // weigh nothing, so the bar reaches 100 with the last file copied, not before.
    std::vector<double> percents;
    for (const auto& event : events.events) {
        if (event.name == "progress") percents.push_back(event.number);
    }
    // The index size() - 2 below needs at least two entries, so a shorter list has to end the test
    // here.
    ASSERT_GE(percents.size(), 3u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // The last event is a closing 100, so the one before it shows where the copying itself ended.
    EXPECT_DOUBLE_EQ(100.0, percents[percents.size() - 2]);
    EXPECT_DOUBLE_EQ(100.0, percents.back());
    EXPECT_EQ(0u, events.last("progress_text").text.rfind("6 of 6 files \u00b7 ", 0))
        << events.last("progress_text").text;

    const JsonValue manifest = testing::written_manifest(set);
    EXPECT_EQ("chrome_only", manifest.find("backup_type")->as_string());
    EXPECT_EQ(path_text(profile), manifest.find("user_profile")->as_string());
    const auto dirs = testing::strings_of(*manifest.find("chrome_excluded_dir_names"));
    EXPECT_TRUE(std::is_sorted(dirs.begin(), dirs.end()));
    EXPECT_EQ(20u, dirs.size());
    // The .log entry is not the whole rule: 000003.log was kept in the LevelDB folder of this same
    // set.
    EXPECT_EQ((std::vector<std::string>{".log", ".temp", ".tmp"}),
              testing::strings_of(*manifest.find("chrome_excluded_file_extensions")));
}

TEST_F(ChromeJobs, RestoreGoesIntoTheLoggedInUsersChromeFolderAndMerges) {
    make_chrome_tree();
    ASSERT_TRUE(run_backup_chrome_only({root, profile}, events));
    const Path set = testing::only_set(root);
    // A set holding a skipped name does not write it back.
    write_file(set / "ChromeUserData/Default/SingletonLock", "stale");

    // Bob has one file that the set also holds and one that it does not, so replacing and merging
    // are both seen.
    const Path bob = dir / "bob";
    write_file(chrome(bob) / "Default/Preferences", "bob's old prefs");
    write_file(chrome(bob) / "Default/Bookmarks", "bob's bookmarks");
    ASSERT_TRUE(run_restore_chrome_only({set, bob}, events));
    EXPECT_EQ("prefs", read_file(chrome(bob) / "Default/Preferences"));
    EXPECT_EQ("bob's bookmarks", read_file(chrome(bob) / "Default/Bookmarks"));
    EXPECT_EQ("leveldb 000003.log", read_file(chrome(bob) / "Default/Local Storage/leveldb/000003.log"));
    // The two names are absent for different reasons: SingletonLock is in the set and the restore
    // skips it, while LOCK was already left out by the backup.
    EXPECT_FALSE(path_exists(chrome(bob) / "Default/SingletonLock"));
    EXPECT_FALSE(path_exists(chrome(bob) / "Default/Local Storage/leveldb/LOCK"));
    // Bob's own Preferences differ from the set's: each of the six files of the set is written.
    // Alice's passwords and cookies are encrypted for her account: the dialog warns of it.
    const std::string moved = "This Chrome backup was made for another Windows account or PC (" + path_text(profile) +
                              "). Chrome encrypts saved passwords and cookies for the Windows user and PC that saved "
                              "them, so after this restore Chrome cannot read them: sign in to websites again, or "
                              "use Chrome sync to bring passwords along.";
    // The 74 bytes are 2 for Local State, 5 for Preferences and 67 for the four LevelDB files,
    // each holding "leveldb " and its own name. The account note makes this dialog a warning
    // although every file was restored.
    EXPECT_EQ(
        "Restore Finished|Chrome-only restore completed.\n\nRestored 6 files (74 bytes) in {time}.\n\n"
        "Restored to:\n" +
            path_text(chrome(bob)) + "\n\nRestored: Chrome profile data.\n\n" + moved,
        events.last("warning").text);

    // Back into alice's own profile nothing is said of it.
    ASSERT_TRUE(run_restore_chrome_only({set, profile}, events));
    EXPECT_EQ(std::string::npos, events.last("info").text.find("another Windows account"));
    // This ties the check above to the right dialog: without a new info event, the last one would
    // be an earlier job's, which lacks the account note anyway.
    EXPECT_NE(std::string::npos, events.last("info").text.find("Restore Finished"));
    EXPECT_EQ("Chrome-only restore completed successfully.", events.texts("status").back());
}

TEST_F(ChromeJobs, BackupWithoutChromeDataFailsAndCreatesNoSet) {
    // The profile itself exists, so the missing Chrome folder is what stops the job.
    fs::create_directories(profile);
    EXPECT_FALSE(run_backup_chrome_only({root, profile}, events));
    // The source has to be checked before the backups folder is created, or a failed job would
    // leave an empty one.
    EXPECT_FALSE(path_exists(root));
    // It says where it looked.
    EXPECT_EQ((RecordedEvent{"error",
                             "Backup Failed|Chrome-only backup failed.\n\nChrome user data folder was not found: " +
                                 path_text(chrome(profile)),
                             0, "Kind: Job error\nStep: starting"}),
              events.last("error"));
    EXPECT_EQ("Chrome-only backup failed.", events.texts("status").back());
}

TEST_F(ChromeJobs, RestoreFromASetWithoutChromeDataFails) {
    const Path set = dir / "chrome_backup_2025-01-01_00-00-00";
    // The manifest names the right kind of backup, so the refusal comes from the missing
    // ChromeUserData folder and not from the type.
    write_file(set / "backup_manifest.json", R"({"backup_type": "chrome_only"})");
    EXPECT_FALSE(run_restore_chrome_only({set, profile}, events));
    EXPECT_NE(std::string::npos, events.last("error").text.find(
                                     "Chrome-only restore failed.\n\nChrome backup data was not found in the selected backup."));
    // The profile was not created in this test, so its absence shows that the job failed before
    // making any destination folder.
    EXPECT_FALSE(path_exists(profile));
}

}  // namespace
}  // namespace vellmorn
