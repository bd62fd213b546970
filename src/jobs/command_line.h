#pragma once
// The program's own command line, for backups that run without a person: the same jobs as
// the window's buttons, their progress and final words as lines of text, and an exit code a
// script can trust.

#include "env/copy_control.h"
#include "env/path.h"
#include "env/volume_snapshot.h"
#include "jobs/item_choice.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vellmorn {

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_FAILED = 1;           // no set, or the set has no manifest
inline constexpr int EXIT_USAGE = 2;            // an option unknown, missing or given twice
inline constexpr int EXIT_NOT_ALL_COPIED = 3;   // the set is complete and lists what it lacks
inline constexpr int EXIT_STOPPED = 130;        // stopped, as a shell reports Ctrl+C

// What a command line asks for.
struct CommandLine {
    std::string job;            // "--backup-profile", "--backup-chrome" or "--check"
    std::optional<Path> check;  // the set --check reads
    std::optional<Path> location;
    // --volume: the drive location lies on, by its name, for a drive that may come back
    // under another letter (drive_volume.h).
    std::optional<std::string> drive_volume;
    bool every_profile = false;
    bool full = false;
    ItemChoice folders = ItemChoice::everything();
    std::optional<std::size_t> keep;
    // --scheduled: started by the schedule, so its outcome goes to the log of scheduled runs.
    bool scheduled = false;
};

// The command line args (the program's name not among them) asks for; nullopt with the
// reason in error for a mistake in it.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string& error);

// What the program prints for --help, or after a usage error.
std::string command_line_usage();

// Where a command line's job finds what it is not told.
struct CommandLinePlaces {
    Path default_location;  // where the backups go without --location, as the window would put them
    Path profile;           // the signed-in user's profile
    Path runs_log_folder;   // where a scheduled run leaves its outcome (scheduled_runs.h)
    // Makes the snapshot a profile backup reads files held open from; null for none.
    const SnapshotProvider* snapshots = nullptr;
};

// Runs the command line args: --backup-profile, --backup-chrome or --check SET, with the
// options usage names. Progress and the final words go to out, usage errors to err. stop,
// when requested (Ctrl+C), stops the job.
int run_command_line(const std::vector<std::string>& args, const CommandLinePlaces& places, const CancelFlag* stop,
                     std::FILE* out, std::FILE* err);

}  // namespace vellmorn
