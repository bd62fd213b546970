// A destination that runs out of space, made real with a small tmpfs that the test mounts.

#include "backupset/catalogue.h"
#include "env/fs_queries.h"
#include "jobs/job_texts.h"
#include "jobs/jobs.h"
#include "job_fixtures.h"
#include "support/recording_events.h"
#include "support/small_drive_posix.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

// Far more than the small disk holds.
const std::string BIG(std::size_t{1} << 20, 'x');


// Every file under root whose name shows it as an unfinished copy, or that holds less than
// the source it was copied from.
std::vector<std::string> leftovers(const Path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        // Size is checked for big.bin alone, the one file too large for the disk: a truncated copy
        // would be caught even under its final name, while a whole one of 1,048,576 bytes would
        // not count.
        const std::string name = path_name(entry.path());
        if (name.find(".vellmorn-partial-") != std::string::npos ||
            (name == "big.bin" && entry.file_size() != BIG.size())) {
            found.push_back(path_text(entry.path()));
        }
    }
    return found;
}

// Each rfind with start position 0 can match only at the very beginning, so a result of 0 means
// "starts with". The reason must follow head directly after one blank line, and no info event may
// have been recorded besides the error.
void expect_full_disk_failure(const RecordingEvents& events, std::string_view head) {
    const std::string text = events.last("error").text;
    EXPECT_EQ(0u, text.rfind(std::string(head) + "\n\n" + std::string(DESTINATION_FULL), 0)) << text;
    EXPECT_EQ(0u, events.last("error").details.rfind("Kind: Out of space", 0)) << events.last("error").details;
    EXPECT_TRUE(events.texts("info").empty());
}

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // Only big.bin breaks the limit: it has 1,048,576 bytes and the tests mount a disk of
        // 256k, which is 262,144. The two small files would fit with ease.
        write_file(profile / "Documents/a small note.txt", "small");
        write_file(profile / "Documents/big.bin", BIG);
        write_file(profile / "notes.txt", "loose");
    }

    // Declared before profile, whose initializer reads it.
    TempDir dir;
    Path profile = dir / "alice";
};

TEST_F(FullDisk, BackupStopsAndLeavesNoSetAndNoPartialFile) {
    const testing::SmallDrive disk(dir / "disk", "256k");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here: " << disk.error();
    const Path root = dir / "disk/backups";
    RecordingEvents events;
    EXPECT_FALSE(run_backup_profile({root, ProfileScope::current, profile}, events));
    expect_full_disk_failure(events, "Backup Failed|Profile backup failed.");
    const Path set = testing::only_set(root);
    // only_set gives an empty path for no folder as well as for several, so this proves that
    // exactly one set folder stays behind. It just never becomes a backup: it has no manifest and
    // get_existing_backups does not list it.
    ASSERT_FALSE(set.empty());
    EXPECT_FALSE(path_exists(set / "backup_manifest.json"));
    EXPECT_TRUE(get_existing_backups(root).empty());
    EXPECT_EQ(std::vector<std::string>{}, leftovers(root));
    EXPECT_TRUE(events.texts("restore_source").empty());
}

TEST_F(FullDisk, RestoreStopsAndLeavesNoPartialFile) {
    const Path root = dir / "backups";
    RecordingEvents backup_events;
    ASSERT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, backup_events));
    // The backup above needed the profile on the ordinary disk. Now the small disk takes its place
    // at the same path, so a restore to the recorded location runs into the limit.
    fs::remove_all(profile);
    const testing::SmallDrive disk(profile, "256k");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here: " << disk.error();
    RecordingEvents events;
    // With RestoreTarget::recorded the files go to the profile path that the backup noted, not to
    // "someone-else"; that is why the leftovers are looked for under profile.
    EXPECT_FALSE(run_restore_profile(
        {testing::only_set(root), dir / "someone-else", RestoreTarget::recorded, dir.path()}, events));
    expect_full_disk_failure(events, "Restore Failed|Profile restore failed.");
    EXPECT_EQ(std::vector<std::string>{}, leftovers(profile));
    // The loose files come after the folders: the job ended before them.
    EXPECT_FALSE(path_exists(profile / "notes.txt"));
}

}  // namespace
}  // namespace vellmorn
