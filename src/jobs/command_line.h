#pragma once
// The program's own command line, for backups that run without a person: the same jobs as
// the window's buttons, their progress and final words as lines of text, and an exit code a
// script can trust.

#include "env/copy_control.h"
#include "env/path.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vellmorn {

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_FAILED = 1;           // no set, or the set has no manifest
inline constexpr int EXIT_USAGE = 2;            // an option unknown, missing or given twice
inline constexpr int EXIT_NOT_ALL_COPIED = 3;   // the set is complete and lists what it lacks
inline constexpr int EXIT_STOPPED = 130;        // stopped, as a shell reports Ctrl+C

// What the program prints for --help, or after a usage error.
std::string command_line_usage();

// Runs the command line args (the program's name not among them): --backup-profile,
// --backup-chrome or --check SET, with the options usage names. default_location is where
// the backups go without --location, as the window would put them. Progress and the final
// words go to out, usage errors to err. stop, when requested (Ctrl+C), stops the job.
int run_command_line(const std::vector<std::string>& args, const Path& default_location, const Path& profile,
                     const CancelFlag* stop, std::FILE* out, std::FILE* err);

}  // namespace vellmorn
