// A scheduled backup: the task the window's choices make and the schedule read back from
// it, when it runs next, what the window says of the last backup, and the outcome each
// scheduled run leaves for the window.

#include "jobs/backup_schedule.h"
#include "jobs/last_backup.h"
#include "jobs/scheduled_runs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vellmorn {
namespace {

using testing::TempDir;
using testing::write_file;

// Folder choices are compared through the text item_choice_text gives, so two choices that print
// alike count as equal. A field added to BackupSchedule has to be added here as well, or the round
// trip below would still pass after losing it.
bool operator==(const BackupSchedule& a, const BackupSchedule& b) {
    return a.repeat == b.repeat && a.weekday == b.weekday && a.hour == b.hour && a.minute == b.minute &&
           a.location == b.location && a.every_profile == b.every_profile && a.full == b.full &&
           item_choice_text(a.folders) == item_choice_text(b.folders) && a.keep == b.keep;
}

// The round trip alone would pass if both functions changed together, so the exact command line is
// pinned as well. The first schedule leaves most fields at their defaults and the second sets
// them, which covers both the words left out and the words written.
TEST(BackupSchedule, TheTaskRunsTheChosenBackupAndReadsBack) {
    const BackupSchedule daily{.hour = 18, .minute = 30, .location = path_from_text("backups/of ann")};
    BackupSchedule weekly = daily;
    weekly.repeat = Repeat::weekly;
    // Weekdays count from Monday as 0, so 4 is Friday.
    weekly.weekday = 4;
    weekly.every_profile = true;
    weekly.full = true;
    weekly.folders = *parse_item_choice("Documents,LooseFiles");
    weekly.keep = 10;
    for (const BackupSchedule& schedule : {daily, weekly}) {
        for (const bool administrator : {false, true}) {
            const ScheduledTask task = task_of_schedule(schedule, path_from_text("bin/vellmorn"), administrator);
            EXPECT_EQ(task.program, path_from_text("bin/vellmorn"));
            // This word makes a run record its outcome for the window; the ScheduledRuns tests
            // below depend on it.
            EXPECT_EQ(task.arguments.back(), "--scheduled");
            // Elevated only to back up every profile, and only as an administrator may.
            EXPECT_EQ(task.highest_privileges, schedule.every_profile && administrator);
            const std::optional<BackupSchedule> back = schedule_of_task(task);
            ASSERT_TRUE(back.has_value());
            EXPECT_TRUE(*back == schedule);
        }
    }
    // Day and time are not among these words, so schedule_of_task must take them from other fields
    // of the task for the round trip to hold.
    const std::vector<std::string> words = task_of_schedule(weekly, Path("v"), false).arguments;
    EXPECT_EQ(words, (std::vector<std::string>{"--backup-profile", "--location", path_text(weekly.location),
                                               "--every-profile", "--full", "--folders", "Documents,LooseFiles",
                                               "--keep", "10", "--scheduled"}));
    // A task whose command line this program does not write is no schedule of it.
    ScheduledTask other = task_of_schedule(daily, Path("v"), false);
    // The three are another job's command, a profile backup without --scheduled, and an unknown
    // word. Only the arguments are replaced: program and timing stay those of a valid task, so the
    // refusal can come from the words alone.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--backup-chrome", "--location", "x", "--scheduled"},
          std::vector<std::string>{"--backup-profile", "--location", "x"}, std::vector<std::string>{"--bogus"}}) {
        other.arguments = arguments;
        EXPECT_EQ(schedule_of_task(other).has_value(), false) << arguments.front();
    }
}

TEST(BackupSchedule, NextRun) {
    struct Case {
        Repeat repeat;
        // 0 is Monday and 6 is Sunday. It has no effect on a daily schedule: those rows pass 0,
        // yet their next runs fall on a Sunday, a Monday and a Friday.
        int weekday;
        LocalTime now;
        // The next run lies strictly after now: at 18:29 it is today's 18:30, but at 18:30 exactly
        // it is tomorrow's. A weekly run whose time has passed on its own day moves seven days, as
        // from Saturday 27 February 2027 at 20:00 to 6 March.
        LocalTime next;
    };
    // 2026-12-20 is a Sunday; the schedule runs at 18:30.
    const Case cases[] = {
        {Repeat::daily, 0, {2026, 12, 20, 18, 29}, {2026, 12, 20, 18, 30}},
        {Repeat::daily, 0, {2026, 12, 20, 18, 30}, {2026, 12, 21, 18, 30}},
        {Repeat::daily, 0, {2026, 12, 31, 23, 0}, {2027, 1, 1, 18, 30}},
        {Repeat::weekly, 6, {2026, 12, 20, 9, 0}, {2026, 12, 20, 18, 30}},
        {Repeat::weekly, 6, {2026, 12, 20, 19, 0}, {2026, 12, 27, 18, 30}},
        {Repeat::weekly, 0, {2026, 12, 20, 19, 0}, {2026, 12, 21, 18, 30}},
        {Repeat::weekly, 5, {2027, 2, 27, 20, 0}, {2027, 3, 6, 18, 30}},
    };
    for (const Case& c : cases) {
        const BackupSchedule schedule{.repeat = c.repeat, .weekday = c.weekday, .hour = 18, .minute = 30};
        const LocalTime next = next_run(schedule, c.now);
        // The text spells out weekday, date and minute, so comparing it covers the whole time and
        // a failure prints readable dates.
        EXPECT_EQ(run_time_text(next), run_time_text(c.next)) << run_time_text(c.now);
    }
    // The weekday is worked out from the date, as the five numbers do not hold it, and hour and
    // minute are padded to two digits.
    EXPECT_EQ(run_time_text({2026, 12, 21, 7, 5}), "Monday 21 December 2026 at 07:05");
    EXPECT_EQ(repeat_text({.repeat = Repeat::weekly, .weekday = 2, .hour = 7, .minute = 5}),
              "Every Wednesday at 07:05");
    // No repeat is given here, so this also fixes daily as the default.
    EXPECT_EQ(repeat_text({.hour = 18, .minute = 30}), "Every day at 18:30");
}

TEST(LastBackup, TheNewestCompleteProfileBackup) {
    const auto set = [](SetKind kind, const char* time, SetState state = SetState::complete) {
        return ListedSet{.kind = kind, .time = time, .state = state};
    };
    const LocalTime now{2026, 12, 20, 10, 0};
    const ListedSet chrome = set(SetKind::chrome, "2026-12-20 09:00:00");
    const ListedSet stopped = set(SetKind::current_profile, "2026-12-20 08:00:00", SetState::incomplete);
    // The newer Chrome set and the incomplete one are passed over. Days are counted by calendar
    // date: 17 December 23:59 is under two and a half days before now, yet it reads as 3 days ago.
    EXPECT_EQ(last_backup_text({chrome, stopped, set(SetKind::all_profiles, "2026-12-17 23:59:00")}, now),
              "Last backup: 3 days ago");
    // Seconds are cut, not rounded: 23:59:59 stays 23:59.
    EXPECT_EQ(last_backup_text({set(SetKind::current_profile, "2026-12-19 23:59:59")}, now),
              "Last backup: yesterday at 23:59");
    EXPECT_EQ(last_backup_text({set(SetKind::current_profile, "2026-12-20 00:01:00")}, now),
              "Last backup: today at 00:01");
    EXPECT_EQ(last_backup_text({set(SetKind::current_profile, "2025-12-20 10:00:00")}, now),
              "Last backup: 365 days ago");
    EXPECT_EQ(last_backup_text({chrome, stopped}, now), "Last backup: none in this location");
}

// Runs the command line as the schedule does, its words thrown away.
int run_scheduled(const std::vector<std::string>& args, const CommandLinePlaces& places) {
    // Nothing here adds --scheduled; the caller passes it, so the same helper can also run a
    // backup as a person would. The temporary file takes both output streams and is removed when
    // closed.
    std::FILE* out = std::tmpfile();
    const int status = run_command_line(args, places, nullptr, out, out);
    std::fclose(out);
    return status;
}

TEST(ScheduledRuns, EachRunLeavesItsOutcomeForTheWindow) {
    TempDir dir;
    // Each run below names its own --location, so the default one is not needed. The log folder is
    // not created here: the first scheduled run has to make it.
    const CommandLinePlaces places{.default_location = dir / "unused", .profile = dir / "ann",
                                   .runs_log_folder = dir / "state/Vellmorn"};
    write_file(dir / "ann/Documents/a.txt", "a");
    // Before any scheduled run there is no outcome, which is distinct from a successful one.
    EXPECT_EQ(last_scheduled_run(places.runs_log_folder), std::nullopt);

    ASSERT_EQ(run_scheduled({"--backup-profile", "--location", path_text(dir / "backups"), "--scheduled"}, places),
              EXIT_DONE);
    std::optional<ScheduledRunOutcome> run = last_scheduled_run(places.runs_log_folder);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->exit_code, EXIT_DONE);
    // 19 characters is the length of a time such as 2026-12-19 18:30:00; the substr below relies
    // on that form.
    EXPECT_EQ(run->time.size(), 19U);
    EXPECT_EQ(scheduled_run_warning(*run), "");

    // A location that is a file: the backup fails, and says why.
    write_file(dir / "not-a-folder", "x");
    ASSERT_EQ(run_scheduled({"--backup-profile", "--location", path_text(dir / "not-a-folder"), "--scheduled"},
                            places),
              EXIT_FAILED);
    run = last_scheduled_run(places.runs_log_folder);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->exit_code, EXIT_FAILED);
    const std::string warning = scheduled_run_warning(*run);
    // The first 16 characters drop the seconds, and rfind from position 0 tests for a prefix.
    EXPECT_EQ(warning.rfind("The scheduled backup of " + run->time.substr(0, 16) + " failed. ", 0), 0U) << warning;
    // The date in this string only supplies the right length. A longer warning means that a reason
    // follows the fixed words.
    EXPECT_GT(warning.size(), std::string("The scheduled backup of 2026-12-20 10:00 failed. ").size()) << warning;

    // A run of a person leaves nothing there.
    ASSERT_EQ(run_scheduled({"--backup-profile", "--location", path_text(dir / "backups")}, places), EXIT_DONE);
    // Had the successful run just before been recorded, this would read EXIT_DONE.
    EXPECT_EQ(last_scheduled_run(places.runs_log_folder)->exit_code, EXIT_FAILED);
}

TEST(ScheduledRuns, WarningsSayWhatWentWrong) {
    // The recorded words are a title, a first paragraph and details, parted by blank lines. For a
    // partial copy the warning quotes just the first paragraph; for a stopped run it quotes none
    // of them.
    const std::string words = "Backup Complete With Problems\n\nBacked up: Documents (in part).\n\nNot copied: a";
    EXPECT_EQ(scheduled_run_warning({"2026-12-19 18:30:00", EXIT_NOT_ALL_COPIED, words}),
              "The scheduled backup of 2026-12-19 18:30 could not copy every file. Backed up: Documents (in part).");
    EXPECT_EQ(scheduled_run_warning({"2026-12-19 18:30:00", EXIT_STOPPED, "Stopped\n\nx"}),
              "The scheduled backup of 2026-12-19 18:30 was stopped before it ended.");
}

}  // namespace
}  // namespace vellmorn
