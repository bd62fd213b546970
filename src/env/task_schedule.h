#pragma once
// The one task that starts this program's backups on their own, daily or weekly, as the
// signed-in user: on Windows a Task Scheduler task, elsewhere a systemd user timer, or a
// crontab line where systemd does not run. Implemented per platform
// (task_schedule_posix.cpp, task_schedule_win32.cpp).

#include "env/path.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellmorn {

enum class Repeat { daily, weekly };

struct ScheduledTask {
    Repeat repeat = Repeat::daily;
    int weekday = 0;  // of a weekly task: 0 Monday to 6 Sunday
    int hour = 0;     // local time
    int minute = 0;
    Path program = {};                        // what the task starts: this program, where it is now
    std::vector<std::string> arguments = {};  // its command line, the program's name not among them
    // On Windows: the task runs elevated, which only an administrator's task may.
    bool highest_privileges = false;

    bool operator==(const ScheduledTask&) const = default;
};

// A program that keeps the schedule on Linux (systemctl, crontab) that refused: what it was
// asked, its exit status and what it said.
class SchedulerRefusal : public std::runtime_error {
public:
    SchedulerRefusal(const std::string& command, int status, const std::string& said)
        : std::runtime_error("\"" + command + "\" failed (exit status " + std::to_string(status) + ")" +
                             (said.empty() ? "." : ": " + said)) {}
};

// Registers the task, in place of the one registered before. It starts even when its time
// was missed (the computer was off: it runs when next it can), and on battery too. Raises
// OsError, naming the task or the file that holds it, or SchedulerRefusal, when the system
// refuses it.
void register_scheduled_task(const ScheduledTask& task);

// The task registered, as the system holds it; nullopt when there is none. Raises OsError
// when the system cannot be asked.
std::optional<ScheduledTask> read_scheduled_task();

// Removes the task; none registered is no failure. Raises as registering does.
void remove_scheduled_task();

}  // namespace vellmorn
