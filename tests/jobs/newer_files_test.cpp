// The files a restore would meet that were written on this PC since the backup, found on
// real backups before the restore runs.

#include "jobs/newer_files.h"

#include "jobs/jobs.h"
#include "job_fixtures.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

// Writes the file anew and moves its modification time by shift from now.
void rewrite(const Path& file, const std::string& content, std::chrono::hours shift) {
    write_file(file, content);
    fs::last_write_time(file, fs::last_write_time(file) + shift);
}

std::vector<std::string> sorted_texts(const std::vector<Path>& paths) {
    std::vector<std::string> texts;
    for (const Path& path : paths) texts.push_back(path_text(path));
    std::sort(texts.begin(), texts.end());
    return texts;
}

class NewerFilesTest : public ::testing::Test {
protected:
    TempDir dir;
    Path profile = dir / "tester";
    Path root = dir / "backups";
};

// Only a file whose time says newer and whose content differs (by its size, or by its bytes
// at the same size) is found, in the six folders at any depth and among the loose files;
// the limit stops the search and says so; and the restore keeps exactly as many.
TEST_F(NewerFilesTest, ProfileRestoreFindsOnlyNewerFilesWithOtherContent) {
    const Path newer = profile / "Documents/deep/er/newer.txt";
    const Path same_size = profile / "Pictures/same size.txt";
    const Path older = profile / "Documents/older.txt";
    const Path unchanged = profile / "Documents/unchanged.txt";
    const Path removed = profile / "Documents/removed.txt";
    const Path loose = profile / "notes.txt";
    for (const Path& file : {newer, older, unchanged, removed, loose}) write_file(file, "from the backup");
    write_file(same_size, "abc");
    RecordingEvents events;
    ASSERT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, events));
    const Path set = testing::only_set(root);

    rewrite(newer, "written on this PC since", std::chrono::hours(1));
    rewrite(same_size, "abd", std::chrono::hours(1));
    rewrite(loose, "loose, edited", std::chrono::hours(1));
    rewrite(older, "older, other content", -std::chrono::hours(1));
    rewrite(unchanged, "from the backup", std::chrono::hours(1));
    fs::remove(removed);
    // Not in the backup at all: the restore never meets it.
    rewrite(profile / "Documents/only here.txt", "new", std::chrono::hours(1));

    // The machine's profiles are those in dir: the recorded one needs no account of the system's.
    const ProfileRestoreRequest request{set, dir / "someone-else", RestoreTarget::recorded, dir.path()};
    const NewerFiles found = find_newer_files(request);
    EXPECT_EQ(sorted_texts(found.paths), sorted_texts({newer, same_size, loose}));
    EXPECT_FALSE(found.stopped);

    const NewerFiles limited = find_newer_files(request, 2);
    EXPECT_EQ(limited.count(), 2u);
    EXPECT_TRUE(limited.stopped);

    // The look wrote nothing, and the restore keeps the files it found.
    EXPECT_EQ(testing::read_file(same_size), "abd");
    events = {};
    ASSERT_TRUE(run_restore_profile(request, events));
    EXPECT_NE(std::string::npos, events.last("info").text.find("3 files on this PC were newer than the backup's"))
        << events.last("info").text;
}

// A Chrome set goes into the logged-in user's Chrome folder, whoever made it, and what the
// restore leaves out (a lock file planted in the set) is not looked at.
TEST_F(NewerFilesTest, ChromeRestoreLooksIntoTheLoggedInUsersChromeFolder) {
    const Path data = profile / "AppData/Local/Google/Chrome/User Data";
    write_file(data / "Local State", "{}");
    write_file(data / "Default/Preferences", "prefs");
    RecordingEvents events;
    ASSERT_TRUE(run_backup_chrome_only({root, profile}, events));
    const Path set = testing::only_set(root);
    write_file(set / "ChromeUserData/Default/SingletonLock", "stale");

    const Path bob = dir / "bob";
    const Path bob_data = bob / "AppData/Local/Google/Chrome/User Data";
    rewrite(bob_data / "Default/Preferences", "bob's prefs", std::chrono::hours(1));
    rewrite(bob_data / "Local State", "{\"bob\": 1}", -std::chrono::hours(1));
    rewrite(bob_data / "Default/SingletonLock", "bob's lock", std::chrono::hours(1));
    rewrite(data / "Default/Preferences", "alice's newer prefs", std::chrono::hours(1));

    const NewerFiles found = find_newer_files(ChromeRestoreRequest{set, bob});
    EXPECT_EQ(sorted_texts(found.paths), sorted_texts({bob_data / "Default/Preferences"}));
    EXPECT_FALSE(found.stopped);
}

}  // namespace
}  // namespace vellmorn
