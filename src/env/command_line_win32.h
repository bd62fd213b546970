#pragma once
// A command line as Windows keeps one, a single text that the program started splits as
// CommandLineToArgvW does: a scheduled task's arguments, and the program started elevated.

#include <string>
#include <string_view>
#include <vector>

namespace vellmorn::platform {

// One argument as CommandLineToArgvW reads it back; in quotes when it needs them, or always.
std::wstring quoted_argument(std::wstring_view argument, bool always = false);

// The arguments as one command line that CommandLineToArgvW splits back into them; with
// always_quoted every one in quotes, which cmd.exe also takes as they are (a "&" in a path).
std::wstring command_line_of(const std::vector<std::string>& arguments, bool always_quoted = false);

// The arguments of a command line that has no program's name before them.
std::vector<std::string> arguments_of(const std::wstring& command_line);

}  // namespace vellmorn::platform
