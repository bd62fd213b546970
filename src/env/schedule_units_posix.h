#pragma once
// What starts a scheduled backup on Linux, as text: a systemd user service with its timer,
// or one line of the user's crontab where systemd does not run; and the task read back
// from them. Only the lines this program writes are read back.

#include "env/task_schedule.h"

#include <optional>
#include <string>
#include <string_view>

namespace vellmorn::platform {

// The units' file names: "vellmorn-backup.service" and "vellmorn-backup.timer".
inline constexpr std::string_view SCHEDULE_SERVICE_NAME = "vellmorn-backup.service";
inline constexpr std::string_view SCHEDULE_TIMER_NAME = "vellmorn-backup.timer";

// The service runs the program once with the task's arguments.
std::string schedule_service_unit(const ScheduledTask& task);
// The timer starts the service at the task's time; Persistent=true starts a run missed
// while the computer was off as soon as the timer is next active.
std::string schedule_timer_unit(const ScheduledTask& task);
// The task the two units start; nullopt when they are not of the form written above.
std::optional<ScheduledTask> task_of_units(std::string_view service, std::string_view timer);

// crontab with this program's line in place of the one it had, if any; without it when
// task is nullopt. Every other line stays as it was.
std::string crontab_with_task(std::string_view crontab, const std::optional<ScheduledTask>& task);
// The task of this program's line in crontab; nullopt when there is none.
std::optional<ScheduledTask> task_of_crontab(std::string_view crontab);

}  // namespace vellmorn::platform
