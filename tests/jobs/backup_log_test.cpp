// The log a backup leaves in its backup location: every run's final words after the ones
// before, the oldest trimmed beyond a size, never copied into a backup, and a word in the
// final dialog when it cannot be written.

#include "jobs/backup_log.h"
#include "jobs/jobs.h"
#include "job_fixtures.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class BackupLog : public ::testing::Test {
protected:
    // The backups go into the profile's Documents, as when the program is kept there.
    Path backup() {
        RecordingEvents events;
        EXPECT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, events));
        last_text = events.events.back().name == "busy" ? events.events[events.events.size() - 2].text : "";
        Path newest;
        for (const auto& entry : fs::directory_iterator(root)) {
            if (entry.is_directory()) newest = std::max(newest, entry.path());
        }
        return newest;
    }
    std::string log() const { return read_file(root / "vellmorn-log.txt"); }

    TempDir dir;
    Path profile = dir / "alice";
    Path root = profile / "Documents/Backups";
    std::string last_text;
};

TEST_F(BackupLog, EachRunIsAddedAfterTheOnesBeforeAndNeverBackedUp) {
    write_file(profile / "Documents/report.txt", "report");
    backup();
#ifndef _WIN32
    // A pipe is no file to copy: the second run lists it with why.
    ASSERT_EQ(0, mkfifo((profile / "Documents/pipe").c_str(), 0600));
#endif
    const Path second = backup();
    const std::string text = log();
    EXPECT_EQ(count_of(text, "=== "), 2u) << text;
    EXPECT_EQ(count_of(text, "  Profile backup of alice"), 2u) << text;
    EXPECT_NE(std::string::npos, text.find("    Backup Finished")) << text;
    EXPECT_NE(std::string::npos, text.find("    Backed up: Documents.")) << text;
#ifndef _WIN32
    EXPECT_NE(std::string::npos, text.find("    Could not be copied: not an ordinary file")) << text;
    EXPECT_NE(std::string::npos, text.find("    " + path_text(profile / "Documents/pipe"))) << text;
#endif
    EXPECT_FALSE(fs::exists(second / "Profiles/alice/ProfileFolders/Documents/Backups/vellmorn-log.txt"));
}

TEST_F(BackupLog, TheOldestRunsGoBeyondItsSize) {
    write_file(profile / "Documents/report.txt", "report");
    std::string old;
    for (int i = 0; old.size() < BACKUP_LOG_LIMIT + 1000; ++i) {
        old += "=== 2020-01-01 00:00:00  run " + std::to_string(i) + "\n" + std::string(2000, 'x') + "\n\n";
    }
    write_file(root / "vellmorn-log.txt", old);
    backup();
    const std::string text = log();
    EXPECT_LE(text.size(), BACKUP_LOG_LIMIT / 2);
    EXPECT_EQ(std::string::npos, text.find("  run 0\n")) << "the oldest run stayed";
    EXPECT_NE(std::string::npos, text.find(old.substr(old.size() - 2010, 100))) << "the newest old run went";
    EXPECT_EQ(0u, text.find("=== ")) << "the log does not start with a run";
    EXPECT_NE(std::string::npos, text.rfind("  Profile backup of alice")) << text.substr(text.size() - 400);
}

TEST_F(BackupLog, ALogThatCannotBeWrittenIsSaidInTheFinalDialog) {
    write_file(profile / "Documents/report.txt", "report");
    // A folder stands where the log goes.
    fs::create_directories(root / "vellmorn-log.txt/in the way");
    backup();
    EXPECT_NE(std::string::npos, last_text.find("The log " + path_text(root / "vellmorn-log.txt") +
                                                " could not be written: "))
        << last_text;
}

}  // namespace
}  // namespace vellmorn
