#include "copy/copy_engine.h"
#include "env/errors.h"
#include "jobs/job_frame.h"
#include "jobs/job_outcomes.h"
#include "jobs/job_tally.h"
#include "jobs/summary.h"
#include "support/copy_record.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellmorn {
namespace {

using testing::RecordedEvent;
using testing::RecordingEvents;

std::vector<std::string> items(const char* prefix, int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

TEST(Summary, CutsMissingAtTenAndLockedAtFive) {
    EXPECT_EQ("Done: None | Missing: None | Locked/In Use: None", format_summary({}, {}, {}));
    EXPECT_EQ("Done: a, b | Missing: m1, m2, m3, m4, m5, m6, m7, m8, m9, m10 | Locked/In Use: l1, l2, l3, l4, l5",
              format_summary({"a", "b"}, items("m", 10), items("l", 5)));
    EXPECT_EQ(
        "Done: None | Missing: m1, m2, m3, m4, m5, m6, m7, m8, m9, m10 (+2 more) | Locked/In Use: l1, l2, l3, "
        "l4, l5 (+1 more)",
        format_summary({}, items("m", 12), items("l", 6)));
    // The done part is never shortened.
    EXPECT_EQ(std::string::npos, format_summary(items("d", 30), {}, {}).find("more"));
}

TEST(Progress, StatusLinesPostTheProgressFirst) {
    RecordingEvents events;
    JobStep step;
    JobTally tally(events, step);
    tally.count([] { return FileCount{.files = 4, .bytes = 0}; });
    tally.update_status("Working on it...");
    EXPECT_EQ((std::vector<RecordedEvent>{{"progress", "", 0.0},
                                          {"progress_text", "0 of 4 files \u00b7 0 bytes of 0 bytes", 0},
                                          {"status", "Working on it...", 0}}),
              events.events);
}

TEST(JobFrame, PostsSuccessInOrderAndBusyLast) {
    RecordingEvents events;
    const Path set = path_from_text("sets/profile_backup_x");
    const bool ok = run_job_frame(PROFILE_BACKUP_TEXTS, events, [&](JobStep&) {
        events.set_status("Backing up alice - Documents...");
        return JobOutcome{"Done: alice:Documents | Missing: None | Locked/In Use: None", set};
    });
    EXPECT_TRUE(ok);
    const std::string set_text = path_text(set);
    const std::string summary = "Done: alice:Documents | Missing: None | Locked/In Use: None";
    EXPECT_EQ((std::vector<RecordedEvent>{
                  {"busy", "", 1},
                  {"progress", "", 0},
                  {"progress_text", "", 0},
                  {"status", "Preparing profile backup...", 0},
                  {"summary", "Last result: Working...", 0},
                  {"status", "Backing up alice - Documents...", 0},
                  {"restore_source", set_text, 0},
                  {"progress", "", 100},
                  {"status", "Profile backup completed: " + set_text, 0},
                  {"summary", summary, 0},
                  {"info", "Backup Finished|Profile backup completed.\n\nSaved to:\n" + set_text + "\n\n" + summary, 0},
                  {"busy", "", 0},
              }),
              events.events);
}

TEST(JobFrame, AnIncompleteResultWarnsAndAnEmptyBackupIsNoRestoreSource) {
    const Path set = path_from_text("sets/profile_backup_x");
    struct Case {
        const char* what;
        bool files_failed;
        bool nothing_copied;
        std::string dialog;
        std::size_t restore_sources;
    };
    const Case cases[] = {
        {"complete", false, false, "info", 1},
        {"a file failed", true, false, "warning", 1},
        {"nothing copied", false, true, "warning", 0},
    };
    for (const Case& c : cases) {
        RecordingEvents events;
        EXPECT_TRUE(run_job_frame(PROFILE_BACKUP_TEXTS, events, [&](JobStep&) {
            return JobOutcome{.summary_text = "Done: None | Missing: None | Locked/In Use: None",
                              .backup_set = set,
                              .details = "listed",
                              .files_failed = c.files_failed,
                              .nothing_copied = c.nothing_copied};
        })) << c.what;
        const RecordedEvent dialog = events.events[events.events.size() - 2];
        EXPECT_EQ(c.dialog, dialog.name) << c.what;
        EXPECT_EQ("listed", dialog.details) << c.what;
        EXPECT_EQ(0u, dialog.text.rfind("Backup Finished|Profile backup completed.\n\nSaved to:\n", 0)) << c.what;
        EXPECT_EQ(c.restore_sources, events.texts("restore_source").size()) << c.what;
    }
}

// What the system answers when a file is to replace a folder.
#ifdef _WIN32
const std::string FOLDER_IN_THE_WAY = "access denied";
#else
const std::string FOLDER_IN_THE_WAY = "a folder stands where the file must go";
#endif

TEST(JobTally, OutcomesListFailedSourcesForABackupAndDestinationsForARestore) {
    testing::TempDir dir;
    testing::write_file(dir / "src/kept.txt", "kept");
    testing::write_file(dir / "src/sub/blocked.txt", "blocked");
    // A file is copied into a folder of its name, and there a folder of its name again
    // stands in the way, whoever runs.
    std::filesystem::create_directories(dir / "dst/sub/blocked.txt/blocked.txt/in the way");
    RecordingEvents events;
    JobStep step;
    JobTally tally(events, step);
    tally.count([] { return FileCount{.files = 2, .bytes = 0}; });
    tally.copy_item("Documents", "Copying...", dir / "src", dir / "dst", {});
    tally.missing("Videos");

    // Each failed file with why, after a dash.
    const JobOutcome backup = backup_outcome(tally, dir / "set");
    EXPECT_EQ("Could not be copied (1):\n" + path_text(dir / "src/sub/blocked.txt") + " \u2014 " + FOLDER_IN_THE_WAY +
                  "\n\nMissing (1):\nVideos",
              backup.details);
    EXPECT_TRUE(backup.files_failed);
    EXPECT_FALSE(backup.nothing_copied);
    EXPECT_EQ(dir / "set", backup.backup_set);
    const JobOutcome restore = restore_outcome(tally);
    EXPECT_EQ("Could not be written (1):\n" + path_text(dir / "dst/sub/blocked.txt") + " \u2014 " + FOLDER_IN_THE_WAY +
                  "\n\nMissing (1):\nVideos",
              restore.details);
    EXPECT_EQ(tally.summary(), restore.summary_text);
    EXPECT_FALSE(restore.backup_set);

    JobTally empty(events, step);
    EXPECT_EQ("Nothing was copied.", backup_outcome(empty, dir / "set").details);
    EXPECT_TRUE(restore_outcome(empty).nothing_copied);
}

TEST(JobFrame, FailureAfterCopyingKeepsTheFilesAndReportsTheCause) {
    testing::TempDir dir;
    testing::write_file(dir / "src/a.txt", "kept");
    RecordingEvents events;
    const OsError failure(std::make_error_code(std::errc::permission_denied), "Could not create folder", dir / "dst/x");
    const bool ok = run_job_frame(PROFILE_RESTORE_TEXTS, events, [&](JobStep& step) -> JobOutcome {
        step.set("restoring alice - Documents");
        testing::CopyRecord record;
        copy_item(dir / "src/a.txt", dir / "dst/a.txt", {}, record);
        events.set_progress(50.0);
        throw failure;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ("kept", testing::read_file(dir / "dst/a.txt"));
    ASSERT_EQ(10u, events.events.size());
    EXPECT_EQ((RecordedEvent{"progress", "", 50.0}), events.events[5]);
    EXPECT_EQ((RecordedEvent{"status", "Profile restore failed.", 0}), events.events[6]);
    EXPECT_EQ((RecordedEvent{"summary", "Last result: Failed", 0}), events.events[7]);
    // The dialog says what went wrong; its details say what kind of failure it was and where.
    const std::string number = std::to_string(os_error_number(failure.code()).value());
    EXPECT_EQ((RecordedEvent{"error", "Restore Failed|Profile restore failed.\n\n" + std::string(failure.what()), 0,
                             "Kind: Operating-system error " + number + "\nStep: restoring alice - Documents"}),
              events.last("error"));
    EXPECT_NE(std::string::npos, events.last("error").text.find(path_text(dir / "dst/x")));
    EXPECT_EQ((RecordedEvent{"busy", "", 0}), events.events.back());
    EXPECT_TRUE(events.texts("info").empty());
    EXPECT_TRUE(events.texts("restore_source").empty());
}

TEST(JobFrame, AFullDiskIsSaidFirst) {
    RecordingEvents events;
    const Path file = path_from_text("backups/set/Profiles/alice/ProfileFolders/Videos/film.mkv");
    const OsError failure(std::make_error_code(std::errc::no_space_on_device), "Could not write file", file);
    EXPECT_FALSE(run_job_frame(PROFILE_BACKUP_TEXTS, events, [&](JobStep& step) -> JobOutcome {
        step.set("backing up alice - Videos");
        throw failure;
    }));
    const std::string number = std::to_string(os_error_number(failure.code()).value());
    EXPECT_EQ((RecordedEvent{
                  "error",
                  "Backup Failed|Profile backup failed.\n\n" + std::string(DESTINATION_FULL) + "\n\n" + failure.what(),
                  0, "Kind: Out of space (operating-system error " + number + ")\nStep: backing up alice - Videos"}),
              events.last("error"));
    EXPECT_TRUE(events.texts("info").empty());
}

}  // namespace
}  // namespace vellmorn
