/*
 * Tests the profile backup job from request to finished set, on real temporary folders. A test
 * fills a profile, runs the job, mostly through the fixture's backup(), and then compares results
 * that must agree: the events the job sent, the files in the set and the manifest written with
 * them. The cases cover what is taken and what is left out, items that end up partial because
 * something could not be read or named, backup locations inside the profile, and failures before a
 * set exists. Helpers that look up the set need the backup to have run first.
 */
#include "backupset/manifest.h"
#include "copy/count.h"
#include "env/fs_queries.h"
#include "jobs/backup_exclusions.h"
#include "jobs/jobs.h"
#include "jobs/verify.h"
#include "job_fixtures.h"
#include "support/case_insensitive_mount.h"
#include "support/recording_events.h"
#include "support/scoped_env.h"
#include "support/system_words.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::failure_words;
using testing::RecordedEvent;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

// The paths are plain members so that a test can move root before it calls backup(); manifest()
// and set_data() look the set up anew under the current root. The profile lies outside users, so a
// backup of all profiles does not pick up alice.
class ProfileBackup : public ::testing::Test {
protected:
    bool backup(ProfileScope scope = ProfileScope::current) {
        return run_backup_profile({root, scope, profile, users}, events);
    }
    JsonValue manifest() { return testing::written_manifest(testing::only_set(root)); }
    Path set_data() { return testing::only_set(root) / "Profiles" / "alice"; }

    TempDir dir;
    Path profile = dir / "alice";
    Path root = dir / "backups";
    Path users = dir / "drive/Users";
    RecordingEvents events;
};

TEST_F(ProfileBackup, CopiesPresentFoldersAndLooseFilesAndListsTheMissingOnes) {
    write_file(profile / "Desktop/a.txt", "a");
    write_file(profile / "Documents/sub/b.txt", "b");
    write_file(profile / "Documents/sub/desktop.ini", "skip");
    // OneDrive is left out even though it lies two folders down, and desktop.ini is skipped both
    // inside a folder and among the loose files. Neither these nor NTUSER.DAT are mentioned in the
    // summary or the status lines.
    write_file(profile / "Documents/deep/OneDrive/c.txt", "pruned");
    write_file(profile / "notes.txt", "loose");
    write_file(profile / "desktop.ini", "skip");
    write_file(profile / "NTUSER.DAT", "hive");
    fs::create_directories(profile / "AppData/Local");

    ASSERT_TRUE(backup());
    const Path set = testing::only_set(root);
    // With position 0, rfind can match at the start only, so this is a prefix test: 0 means the
    // name begins this way, npos that it does not.
    EXPECT_EQ(0u, path_name(set).rfind("profile_backup_", 0));
    EXPECT_EQ(
        "Done: alice:Desktop, alice:Documents, alice:Loose Files | Not present: alice:Pictures, alice:Music, "
        "alice:Downloads, alice:Videos | Not copied: None",
        events.last("summary").text);
    EXPECT_EQ((std::vector<std::string>{"Preparing profile backup...", "Scanning profile: alice...",
                                        "Backing up alice - Desktop...", "Backing up alice - Documents...",
                                        "Backing up alice - notes.txt...", "Profile backup completed: " + path_text(set)}),
              events.texts("status"));
    EXPECT_EQ((std::vector<std::string>{"LooseProfileFiles/notes.txt", "ProfileFolders/Desktop/a.txt",
                                        "ProfileFolders/Documents/sub/b.txt"}),
              testing::files_under(set_data()));
    EXPECT_EQ(path_text(set), events.last("restore_source").text);

    // Kept in a variable because record below refers into it; bound to a temporary manifest, that
    // reference would outlive what it points to.
    const JsonValue written = manifest();
    EXPECT_EQ("current", written.find("profile_scope")->as_string());
    const JsonValue& record = written.find("source_profiles")->as_array().at(0);
    EXPECT_EQ("alice", record.find("profile_name")->as_string());
    EXPECT_EQ(path_text(profile), record.find("profile_path")->as_string());
    EXPECT_EQ((std::vector<std::string>{"Desktop", "Documents"}),
              testing::strings_of(*record.find("included_profile_folders")));
    EXPECT_EQ((std::vector<std::string>{"notes.txt"}), testing::strings_of(*record.find("included_loose_files")));
}

// A backup that copied nothing keeps no set: an empty one would only look like a backup.
TEST_F(ProfileBackup, ABackupOfNothingSaysSoAndKeepsNoSet) {
    fs::create_directories(profile);
    const struct {
        ProfileScope scope;
        std::string summary;
    } cases[] = {
        {ProfileScope::current,
         "Done: None | Not present: alice:Desktop, alice:Documents, alice:Pictures, alice:Music, alice:Downloads, "
         "alice:Videos, alice:Loose Files, alice:No Included Content | Not copied: None"},
        // No users root: no profile at all.
        {ProfileScope::all, "Done: None | Not present: None | Not copied: None"},
    };
    for (const auto& test : cases) {
        events = {};
        // The job still succeeds: having nothing to copy ends in a warning, not in a failure.
        ASSERT_TRUE(backup(test.scope));
        EXPECT_EQ(test.summary, events.last("summary").text);
        EXPECT_TRUE(testing::entries_but_log(root).empty());
        EXPECT_EQ("Nothing was copied.", events.texts("status").back());
        const std::string text = events.last("warning").text;
        EXPECT_TRUE(text.starts_with("Backup Finished|Nothing was copied. The empty backup folder was removed:\n" +
                                     path_text(root)))
            << text;
        // No restore source is announced, because the set it would name has been removed.
        EXPECT_TRUE(events.texts("restore_source").empty());
    }
}

TEST_F(ProfileBackup, AllProfilesTakesEveryProfileUnderTheUsersRoot) {
    write_file(users / "Bob/Music/song.mp3", "la");
    // Lies beside Bob under the same root but is the shared folder, so it must appear neither
    // among the files nor in the manifest.
    write_file(users / "Public/Music/shared.mp3", "no");
    ASSERT_TRUE(backup(ProfileScope::all));
    const Path set = testing::only_set(root);
    EXPECT_EQ(std::vector<std::string>{"Bob/ProfileFolders/Music/song.mp3"}, testing::files_under(set / "Profiles"));
    const JsonValue written = manifest();
    const JsonArray& records = written.find("source_profiles")->as_array();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(path_text(users / "Bob"), records[0].find("profile_path")->as_string());
}

#ifdef _WIN32
// Where SystemDrive names no drive, the machine's profiles are nowhere: the backup says so and
// takes nothing from the current folder.
TEST_F(ProfileBackup, EveryProfileWithoutAUsersRootFailsAndSaysWhy) {
    // With SystemDrive set to foo, a users root built from it would be the relative path
    // foo/Users. The test makes dir the current folder, so such a path would lead straight to this
    // planted profile.
    write_file(dir / "foo/Users/planted/notes.txt", "not a profile");
    testing::ScopedEnv drive("SystemDrive", "foo");
    const Path before = fs::current_path();
    fs::current_path(dir.path());
    // No users root is passed, unlike in backup(), so the job has to find it from the environment.
    const bool done = run_backup_profile({root, ProfileScope::all, profile}, events);
    // Put back before the first expectation and before the temporary folder is destroyed: Windows
    // does not delete a folder that is a process's current one.
    fs::current_path(before);
    EXPECT_FALSE(done);
    const std::string error = events.last("error").text;
    EXPECT_TRUE(error.starts_with("Backup Failed|Profile backup failed.")) << error;
    EXPECT_NE(std::string::npos,
              error.find("The profiles on this machine could not be found: SystemDrive is \"foo\", which names no "
                         "drive."))
        << error;
}
#endif

TEST_F(ProfileBackup, LockedFileInDocumentsMarksThePartialItemAndLandsInTheManifest) {
    write_file(profile / "Documents/open.docx", "busy");
    write_file(profile / "Documents/other.txt", "fine");
    const std::string locked = path_text(profile / "Documents/open.docx");
#ifdef _WIN32
    // Another program holding the file with no sharing makes the copy a real sharing violation.
    HANDLE held = CreateFileW((profile / "Documents/open.docx").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    // The result is kept and the handle closed first, because a failing ASSERT_TRUE returns at
    // once and would leave the file held.
    const bool ok = backup();
    CloseHandle(held);
    ASSERT_TRUE(ok);
    EXPECT_NE(std::string::npos, events.last("summary").text.find("alice:Documents (partial)"));
    // And what to do about it.
    EXPECT_NE(std::string::npos, events.last("warning").text.find("close that program and back up again"))
        << events.last("warning").text;
#else
    // Mode 0 stops ordinary users but not the superuser, so the backup runs unprivileged below.
    // The backup location is made beforehand and opened to everyone, so that this run can create
    // its set there.
    fs::permissions(profile / "Documents/open.docx", fs::perms::none);
    fs::create_directories(root);
    fs::permissions(root, fs::perms::all);
    // The summary is checked inside the callback and the outcome handed back as a number: 0 is
    // right, 1 a failed backup, 2 a summary without the partial item.
    const int status = testing::run_unprivileged([&] {
        if (!backup()) return 1;
        return events.last("summary").text.find("alice:Documents (partial)") != std::string::npos ? 0 : 2;
    });
    ASSERT_EQ(0, status);
#endif
    EXPECT_EQ(std::vector<std::string>{locked}, testing::strings_of(*manifest().find("locked_files")));
    EXPECT_EQ("fine", testing::read_file(set_data() / "ProfileFolders/Documents/other.txt"));
    EXPECT_FALSE(path_exists(set_data() / "ProfileFolders/Documents/open.docx"));
}

#ifndef _WIN32
// A folder its user may enter but not list gives nothing: its item is partial, the reason
// is said, and the manifest does not claim the set holds it.
TEST_F(ProfileBackup, AFolderThatCannotBeListedIsNeitherDoneNorIncluded) {
    write_file(profile / "Documents/secret.txt", "secret");
    write_file(profile / "Pictures/photo.jpg", "photo");
    // This is mode 0711: others may pass through the folder to a name they know, but cannot read
    // the list of names. The owner keeps all rights, so the mode matters only to a backup run by
    // another user.
    fs::permissions(profile / "Documents", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directories(root);
    fs::permissions(root, fs::perms::all);
    const int status = testing::run_unprivileged([&] { return backup() ? 0 : 1; });
    ASSERT_EQ(0, status);
    // Copied and not bound by reference, since manifest() returns a temporary that is gone after
    // this statement.
    const JsonValue record = manifest().find("source_profiles")->as_array().at(0);
    EXPECT_EQ(std::vector<std::string>{"Pictures"}, testing::strings_of(*record.find("included_profile_folders")));
    // The folder itself is recorded, because its files could not be listed by name.
    EXPECT_EQ(std::vector<std::string>{path_text(profile / "Documents")},
              testing::strings_of(*manifest().find("locked_files")));
    EXPECT_FALSE(path_exists(set_data() / "ProfileFolders/Documents/secret.txt"));
}

// Backed up onto an exFAT drive, loose files and folders whose names differ only in letter
// case: the second of each fails with its reason, its item is partial, and the first stays
// whole in the set.
TEST_F(ProfileBackup, NameTwinsOntoADriveThatIgnoresCaseAreListedNotMerged) {
    const testing::CaseInsensitiveMount drive(dir.path());
    if (!drive.mounted()) GTEST_SKIP() << "no case-insensitive drive: " << drive.why_not();
    // Both pairs differ in letter case alone. The profile's file system must keep them apart,
    // while the drive can hold one of each, so one loose file and one folder of Documents fail.
    write_file(profile / "case.txt", "lower");
    write_file(profile / "CASE.txt", "upper");
    write_file(profile / "Documents/Dir/f1", "upper dir");
    write_file(profile / "Documents/dir/f1", "lower dir");
    root = drive.path() / "backups";
    ASSERT_TRUE(backup());

    const std::string summary = events.last("summary").text;
    EXPECT_EQ(0u, summary.rfind("Done: alice:Documents (partial), alice:Loose Files (partial) |", 0)) << summary;
    const RecordedEvent finished = events.last("warning");
    EXPECT_NE(std::string::npos, finished.details.find("Could not be copied: a second name for a file already "
                                                       "copied (1):"))
        << finished.details;
    EXPECT_NE(std::string::npos, finished.details.find("Could not be copied: in a folder whose name differs only in "
                                                       "letter case from one already copied (1):"))
        << finished.details;
    // The one of each pair that was copied is whole in the set.
    const std::string loose = testing::read_file(set_data() / "LooseProfileFiles/case.txt");
    // Which twin is copied first depends on the order in which the folder is listed, so either
    // content is right, but not a mixture or a shortened one. The drive finds the file under this
    // spelling whichever it was stored with.
    EXPECT_TRUE(loose == "lower" || loose == "upper") << loose;
    const std::string documents = testing::read_file(set_data() / "ProfileFolders/Documents/dir/f1");
    EXPECT_TRUE(documents == "lower dir" || documents == "upper dir") << documents;
    EXPECT_EQ(2u, manifest().find("locked_files")->as_array().size());
}
#endif

TEST_F(ProfileBackup, BackupLocationInsideDownloadsHoldsNoCopyOfItself) {
    write_file(profile / "Downloads/setup.exe", "x");
    // The set being written lies inside a folder being copied; a walk that entered it would keep
    // meeting its own output.
    root = profile / "Downloads" / "Vellmorn";
    ASSERT_TRUE(backup());
    const Path set = testing::only_set(root);
    ASSERT_FALSE(set.empty());
    const Path copied_root = set / "Profiles/alice/ProfileFolders/Downloads/Vellmorn";
    // The location's folder is made again in the copy, but the set inside it is left out.
    EXPECT_TRUE(is_folder(copied_root));
    EXPECT_FALSE(path_exists(copied_root / set.filename()));
    EXPECT_EQ("x", testing::read_file(set / "Profiles/alice/ProfileFolders/Downloads/setup.exe"));
}

// People keep the program in Documents or Desktop, and its backups beside it: a backup copies
// none of them, complete or still being written, says so, and Verify does not miss them.
TEST_F(ProfileBackup, BackupsInTheBackupLocationAreNeverCopied) {
    write_file(profile / "Documents/report.txt", "r");
    root = profile / "Documents/Vellmorn Tools";
    // Three folders here count as backups. The first two have dated names, and the chrome one has
    // no manifest yet, so its name must be enough; "older backups" is known by its manifest. The
    // file "profile_backup notes.txt" only shares the beginning of a name and is copied.
    write_file(root / "profile_backup_2025-01-01_10-00-00/backup_manifest.json", "{}");
    write_file(root / "profile_backup_2025-01-01_10-00-00/Profiles/alice/ProfileFolders/Documents/report.txt", "r");
    write_file(root / "chrome_backup_2025-01-02_10-00-00_2/ChromeUserData/Default/History", "being written");
    write_file(root / "older backups/backup_manifest.json", "{}");
    write_file(root / "profile_backup notes.txt", "the user's own file");

    ASSERT_TRUE(backup());
    // Picked out by hand, since root holds several sets here. The prefix profile_backup_20 passes
    // over the notes file, which has a space after "backup", and the older set is excluded by its
    // full name.
    Path set;
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = path_name(entry.path());
        if (name.starts_with("profile_backup_20") && name != "profile_backup_2025-01-01_10-00-00") set = entry.path();
    }
    ASSERT_FALSE(set.empty());
    const Path documents = set / "Profiles/alice/ProfileFolders/Documents";
    EXPECT_EQ(testing::files_under(documents),
              (std::vector<std::string>{"Vellmorn Tools/profile_backup notes.txt", "report.txt"}));
    // The 3 are the folders planted above; the set this run makes is not counted.
    const std::string note = "The backup location " + path_text(root) +
                             " lies inside a folder this backup takes: the backups kept there (3 so far) are left out "
                             "of it.";
    EXPECT_NE(events.last("info").text.find(note), std::string::npos) << events.last("info").text;

    Comparison result;
    RecordingEvents verify_events;
    ASSERT_TRUE(run_verify_backup({set, profile}, verify_events, result));
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(result.only_in_original.empty()) << result.only_in_original.front();
    EXPECT_EQ(result.identical, 2u);
}

// Two backups started together into a location inside the profile: the second makes its set
// after the first listed the sets there, and the first's walk still leaves it out when it
// meets it.
TEST_F(ProfileBackup, ASetBegunAfterTheBackupStartedIsLeftOutWhenTheWalkMeetsIt) {
    write_file(profile / "Documents/report.txt", "r");
    root = profile / "Documents/Vellmorn Tools";
    fs::create_directories(root);
    // Computed while root is still empty, so neither folder made below can be in a list taken now.
    // The walk has to judge them when it meets them, the first by its dated name and the second by
    // its manifest.
    const BackupExclusions left_out = backup_exclusions(root, std::nullopt);
    write_file(root / "all_profiles_backup_2026-12-19_10-00-00/Profiles/alice/LooseProfileFiles/a.txt", "being written");
    write_file(root / "my backups/backup_manifest.json", "{}");
    write_file(root / "notes.txt", "the user's own file");
    // The 2 are report.txt and notes.txt; a.txt and backup_manifest.json lie in folders that are
    // left out.
    EXPECT_EQ(count_files_in_path(profile / "Documents", CopyMode::general, left_out.exclusions).files, 2u);
}

// The error dialog gives the system's reason in its own words; the kind of failure and the
// step are behind its details.
TEST_F(ProfileBackup, RootThatCannotBeCreatedFailsInTheSystemsWords) {
    write_file(dir / "file", "a file where the folder should be");
    struct Case {
        Path root;
        int system_code;
    };
    // Each obstacle has its own system code: a path on a drive that is not there, and a file
    // standing where the folder should be. The first one needs a machine without a drive Q.
    const Case cases[] = {
#ifdef _WIN32
        {path_from_text("Q:\\backups"), ERROR_PATH_NOT_FOUND},
        {dir / "file", ERROR_DIRECTORY},
#else
        {dir / "file", ENOTDIR},
#endif
    };
    for (const Case& c : cases) {
        events.events.clear();
        EXPECT_FALSE(run_backup_profile({c.root, ProfileScope::current, profile}, events));
        // The whole event is compared, so the message and the details must both carry the same
        // system code.
        EXPECT_EQ((RecordedEvent{"error",
                                 "Backup Failed|Profile backup failed.\n\nCould not create folder: " +
                                     failure_words(c.system_code) + ": " + path_text(c.root),
                                 0,
                                 "Kind: Operating-system error " + std::to_string(c.system_code) +
                                     "\nStep: creating the backup location"}),
                  events.last("error"));
        EXPECT_EQ("Last result: Failed", events.last("summary").text);
    }
    EXPECT_EQ("a file where the folder should be", testing::read_file(dir / "file"));
}

}  // namespace
}  // namespace vellmorn
