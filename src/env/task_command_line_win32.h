#pragma once
// The command line of a scheduled task: Task Scheduler keeps a task's arguments as one text,
// which the program started splits as CommandLineToArgvW does.

#include <string>
#include <vector>

namespace vellmorn::platform {

// The arguments as one command line that CommandLineToArgvW splits back into them.
std::wstring command_line_of(const std::vector<std::string>& arguments);

// The arguments of a command line that has no program's name before them.
std::vector<std::string> arguments_of(const std::wstring& command_line);

}  // namespace vellmorn::platform
