#pragma once
// A profile backup that runs on its own, as Schedule... sets it: when, and the command line
// of the backup the window's choices make. The task that starts it is env/task_schedule.h.

#include "backupset/local_time.h"
#include "env/task_schedule.h"
#include "jobs/command_line.h"

#include <optional>
#include <string>

namespace vellmorn {

struct BackupSchedule {
    Repeat repeat = Repeat::daily;
    int weekday = 0;  // of a weekly one: 0 Monday to 6 Sunday
    int hour = 0;
    int minute = 0;
    // The backup: a profile backup with these of the command line's choices.
    Path location = {};
    bool every_profile = false;
    bool full = false;
    ItemChoice folders = ItemChoice::everything();
    std::optional<std::size_t> keep = {};
};

// The task that runs the schedule's backup with program. It names the location's drive by
// its volume, and runs elevated for a backup of every profile an administrator schedules
// (administrator: the program runs elevated now, which registering such a task takes).
ScheduledTask task_of_schedule(const BackupSchedule& schedule, const Path& program, bool administrator);

// The schedule a task registered by task_of_schedule runs; nullopt for a task whose command
// line is not one it writes.
std::optional<BackupSchedule> schedule_of_task(const ScheduledTask& task);

// The first time after now the schedule starts its backup.
LocalTime next_run(const BackupSchedule& schedule, const LocalTime& now);

// "Every day at 18:30", "Every Monday at 07:05".
std::string repeat_text(const BackupSchedule& schedule);
// "Monday 21 December 2026 at 18:30".
std::string run_time_text(const LocalTime& time);

}  // namespace vellmorn
