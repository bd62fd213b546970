#pragma once
// The log of scheduled runs: each backup the schedule starts leaves its outcome in the
// user's own folder, not in the backup location, which may be on the drive that was not
// connected. The window reads the last one, to warn when it failed.

#include "backupset/local_time.h"
#include "env/path.h"

#include <optional>
#include <string>
#include <string_view>

namespace vellmorn {

inline constexpr std::string_view SCHEDULED_RUNS_LOG_NAME = "vellmorn-scheduled-runs.txt";

struct ScheduledRunOutcome {
    std::string time;   // "2026-12-19 18:30:00"
    int exit_code = 0;  // as the command line ends (command_line.h)
    std::string words;  // the run's final words: its dialog's title, then its text
};

// Adds the run's outcome to the log in folder, which is made when missing. Raises OsError.
void record_scheduled_run(const Path& folder, const LocalTime& when, int exit_code, const std::string& words);

// The outcome of the last run the log in folder holds; nullopt when it holds none or
// cannot be read.
std::optional<ScheduledRunOutcome> last_scheduled_run(const Path& folder);

// What the window says of a run that did not end well; empty for one that did.
std::string scheduled_run_warning(const ScheduledRunOutcome& run);

}  // namespace vellmorn
