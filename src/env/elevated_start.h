#pragma once
// This program started again as administrator, once the person agrees in the system's own
// prompt (User Account Control), with a command line, in a console window of its own that
// shows the job's progress and final words and stays open to be read. Implemented per
// platform (elevated_start_posix.cpp, elevated_start_win32.cpp).

#include "env/path.h"

#include <string>
#include <vector>

namespace vellmorn {

// Whether it can be: on Windows, for a program that does not run elevated yet; never
// elsewhere.
bool can_start_elevated();

// Starts program with arguments elevated. Raises OsError when it could not be started, the
// person having declined the prompt included (ERROR_CANCELLED).
void start_elevated(const Path& program, const std::vector<std::string>& arguments);

}  // namespace vellmorn
