#pragma once
// Whether a program is running on this machine, by the name of its executable. Implemented
// per platform (running_programs_win32.cpp, running_programs_posix.cpp).

#include <string_view>

namespace vellmorn {

// name without its folder, compared without letter case: "chrome.exe" on Windows (every
// process the system lists), "chrome" elsewhere (each process's command name).
bool program_running(std::string_view name);

}  // namespace vellmorn
