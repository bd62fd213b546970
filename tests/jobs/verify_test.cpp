/*
 * Runs the backup verification job on small folder trees in a temporary directory and checks what
 * it finds and reports. The fixture's verify() clears the recorded events, starts the job and
 * leaves its findings in the shared result, which the tests then read beside the events. Two tests
 * let the real backup jobs make the set, while the third writes manifest and files by hand.
 * Expected paths are built from the profile side, because the job names a file by its original
 * location.
 */
#include "jobs/jobs.h"
#include "jobs/verify.h"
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

// Every entry under root, folders too, with its content and modification time: what a run
// that writes nothing leaves as it was.
std::vector<std::string> snapshot(const Path& root) {
    // Each line holds path, time count and, for a regular file, its content. A folder's own time
    // matters too: creating and removing a scratch file would normally move it, even though no
    // file is left to see.
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string line = path_text(entry.path()) + " " +
                           std::to_string(fs::last_write_time(entry.path()).time_since_epoch().count());
        if (entry.is_regular_file()) line.append(" ").append(read_file(entry.path()));
        out.push_back(line);
    }
    // Directory iteration has no fixed order, so two snapshots of an untouched tree compare equal
    // only once sorted.
    std::sort(out.begin(), out.end());
    return out;
}

// Takes its argument by value, so the lists in result keep the order in which the job reported
// them.
std::vector<std::string> sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

class VerifyBackup : public ::testing::Test {
protected:
    // Only the events are cleared here. A test that verifies twice therefore also relies on the
    // job to start result afresh, as the step from 4 identical files to 1 below shows.
    bool verify(const Path& set, const Path& logged_in) {
        events.events.clear();
        return run_verify_backup({set, logged_in}, events, result);
    }
    // The last progress before the final 100 that every finished job posts: 100 exactly
    // when the steps met the counted total.
    double last_step_progress() const {
        // Progress posts of 60, 100, 100 give 100, while 60, 95, 100 give 95 and show that the
        // steps fell short of the total. Fewer than two posts give -1, which no expectation here
        // accepts.
        std::vector<double> values;
        for (const auto& event : events.events) {
            if (event.name == "progress") values.push_back(event.number);
        }
        return values.size() < 2 ? -1 : values[values.size() - 2];
    }
    std::string text(const Path& relative) const { return path_text(profile / relative); }

    // Members are initialized in this order, so dir must stay ahead of profile and root, which are
    // built from it.
    TempDir dir;
    Path profile = dir / "alice";
    Path root = dir / "backups";
    RecordingEvents events;
    Comparison result;
};

// Six files are written, but desktop.ini and Thumbs.db are left out of the backup, so the first
// run expects 4 identical. The second run follows one edit of each kind and must return true as
// well: differences are a finding that turns the final dialog into a warning, not a failure of the
// job.
TEST_F(VerifyBackup, FindsChangedNewDeletedAndDamagedFilesAndWritesNothing) {
    write_file(profile / "Documents/a.txt", "first");
    write_file(profile / "Documents/sub/b.txt", "second");
    write_file(profile / "Pictures/c.jpg", "third");
    write_file(profile / "loose.txt", "loose");
    write_file(profile / "desktop.ini", "skipped");
    write_file(profile / "Documents/Thumbs.db", "skipped");
    RecordingEvents backup_events;
    ASSERT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, backup_events));
    const Path set = testing::only_set(root);

    // The logged-in folder passed here does not exist. The run can only succeed by taking the
    // profile to compare from the set itself.
    ASSERT_TRUE(verify(set, dir / "someone-else"));
    EXPECT_EQ(4u, result.identical);
    EXPECT_TRUE(covers_profile(result));
    EXPECT_EQ("Verify Finished|Backup verification completed.\n\nIdentical: 4 | Differ: 0 | Not in backup: 0 | "
              "Not in profile: 0 | Could not be read: 0",
              events.last("info").text);
    EXPECT_EQ("", events.last("info").details);
    EXPECT_EQ(100.0, last_step_progress());

    // Same sizes, other bytes: the content decides, not the size or the time.
    write_file(profile / "Documents/a.txt", "FIRST");
    write_file(profile / "Documents/new.txt", "new since");
    write_file(profile / "new loose.txt", "new since");
    fs::remove(profile / "Pictures/c.jpg");
    // Damage on the backup side, again with the size unchanged. It must land in the same list as
    // a.txt, which changed on the profile side.
    write_file(set / "Profiles/alice/ProfileFolders/Documents/sub/b.txt", "secXnd");
    // What the backup rules leave out plays no part.
    write_file(profile / "desktop.ini", "changed");
    write_file(profile / "Documents/OneDrive/synced.txt", "left out");
    // Both snapshots are taken after the last edit and just before the run, so a difference
    // afterwards can only come from the job.
    const std::vector<std::string> profile_before = snapshot(profile);
    const std::vector<std::string> set_before = snapshot(set);

    ASSERT_TRUE(verify(set, dir / "someone-else"));
    EXPECT_EQ(profile_before, snapshot(profile));
    EXPECT_EQ(set_before, snapshot(set));
    // Only loose.txt is still the same on both sides.
    EXPECT_EQ(1u, result.identical);
    EXPECT_EQ(sorted({text("Documents/a.txt"), text("Documents/sub/b.txt")}), sorted(result.differ));
    EXPECT_EQ(sorted({text("Documents/new.txt"), text("new loose.txt")}), sorted(result.only_in_original));
    // The picture now exists only in the set, yet it is reported under the path it had in the
    // profile.
    EXPECT_EQ(std::vector<std::string>{text("Pictures/c.jpg")}, result.only_in_copy);
    EXPECT_TRUE(result.unreadable.empty());
    EXPECT_FALSE(covers_profile(result));
    const auto warning = events.last("warning");
    EXPECT_EQ("Verify Finished|Backup verification completed.\n\nIdentical: 1 | Differ: 2 | Not in backup: 2 | "
              "Not in profile: 1 | Could not be read: 0",
              warning.text);
    // The expected text is put together from result's own order, since the lists were compared
    // sorted above and their order is not fixed by this test.
    EXPECT_EQ("Differ (2):\n" + result.differ[0] + "\n" + result.differ[1] +
                  "\n\nIn the profile, not in the backup (2):\n" + result.only_in_original[0] + "\n" +
                  result.only_in_original[1] + "\n\nIn the backup, not in the profile (1):\n" + text("Pictures/c.jpg"),
              warning.details);
    EXPECT_EQ(100.0, last_step_progress());
    EXPECT_EQ((std::vector<std::string>{"Preparing backup verification...", "Verifying alice - Documents...",
                                        "Verifying alice - Pictures...", "Verifying alice - Loose Files...",
                                        "Backup verification completed."}),
              events.texts("status"));
}

// The set is made from alice but verified against bob, so the expected paths lie in bob's profile.
// Of the five files copied to him, LOCK and the cache file play no part, Preferences differs, and
// Local State and 000003.log remain as the 2 identical ones.
TEST_F(VerifyBackup, AChromeSetIsComparedWithTheLoggedInUsersChromeData) {
    const Path alice_chrome = profile / "AppData/Local/Google/Chrome/User Data";
    write_file(alice_chrome / "Local State", "{}");
    write_file(alice_chrome / "LOCK", "");
    write_file(alice_chrome / "Default/Preferences", "prefs");
    write_file(alice_chrome / "Default/Cache/Cache_Data/data_0", "cached");
    write_file(alice_chrome / "Default/Local Storage/leveldb/000003.log", "kept");
    RecordingEvents backup_events;
    ASSERT_TRUE(run_backup_chrome_only({root, profile}, backup_events));
    const Path set = testing::only_set(root);

    // Another user, who has the same data but for one file and what the Chrome rules skip.
    const Path bob = dir / "bob";
    const Path bob_chrome = bob / "AppData/Local/Google/Chrome/User Data";
    // A recursive fs::copy creates the target folder itself but not its parents.
    fs::create_directories(bob_chrome.parent_path());
    fs::copy(alice_chrome, bob_chrome, fs::copy_options::recursive);
    write_file(bob_chrome / "Default/Preferences", "other prefs");
    // A cache file that only bob has: were the skip rules not applied to the live side, it would
    // show up in only_in_original.
    write_file(bob_chrome / "Default/Cache/Cache_Data/data_1", "cached");
    write_file(bob_chrome / "LOCK", "held");

    ASSERT_TRUE(verify(set, bob));
    EXPECT_EQ(2u, result.identical);
    EXPECT_EQ(std::vector<std::string>{path_text(bob_chrome / "Default/Preferences")}, result.differ);
    EXPECT_TRUE(result.only_in_original.empty());
    EXPECT_TRUE(result.only_in_copy.empty());
    EXPECT_EQ(100.0, last_step_progress());

    // The rest of the set stays in place, so the job still has a set to open and must end with an
    // error dialog and false, instead of reporting every file as not in the backup.
    fs::remove_all(set / "ChromeUserData");
    EXPECT_FALSE(verify(set, bob));
    EXPECT_EQ((RecordedEvent{"error",
                             "Verify Failed|Backup verification failed.\n\nChrome backup data was not found in the "
                             "selected backup.",
                             0, "Kind: Job error\nStep: reading the backup manifest"}),
              events.last("error"));
}

// Two profiles with one file each, one intact and one damaged, show that findings from every
// recorded profile go into one result. The logged-in profile passed in is neither of them and was
// never created.
TEST_F(VerifyBackup, ASetOfEveryProfileIsComparedWithEachRecordedProfile) {
    const Path users = dir / "drive/Users";
    write_file(users / "ann/Music/song.mp3", "song");
    write_file(users / "ben/Videos/clip.mp4", "clip");
    const Path set = dir / "handmade";
    std::string manifest = R"({"backup_type": "profile", "profile_scope": "all", "source_profiles": [)";
    for (const char* name : {"ann", "ben"}) {
        std::string path;
        // A backslash starts an escape in JSON, so the ones in a Windows path are doubled: C:\x is
        // written as C:\\x. Paths with forward slashes pass through unchanged.
        for (const char c : path_text(users / name)) path += c == '\\' ? std::string("\\\\") : std::string(1, c);
        // The first entry gets no comma before it. The name is compared as a std::string because
        // == on two char pointers would compare addresses.
        manifest += std::string(name == std::string("ann") ? "" : ", ") + R"({"profile_name": ")" + name +
                    R"(", "profile_path": ")" + path + "\"}";
    }
    write_file(set / "backup_manifest.json", manifest + "]}");
    write_file(set / "Profiles/ann/ProfileFolders/Music/song.mp3", "song");
    write_file(set / "Profiles/ben/ProfileFolders/Videos/clip.mp4", "clip, damaged");

    ASSERT_TRUE(verify(set, profile));
    EXPECT_EQ(1u, result.identical);
    EXPECT_EQ(std::vector<std::string>{path_text(users / "ben/Videos/clip.mp4")}, result.differ);
}

}  // namespace
}  // namespace vellmorn
