#include "env/command_line_win32.h"

#include "env/text.h"

#include <windows.h>
#include <shellapi.h>

#include <new>

namespace vellmorn::platform {

// One argument as CommandLineToArgvW reads it back: in quotes when it is empty or holds a
// space, tab or quote. Inside the quotes a quote gets a backslash before it, and the
// backslashes before a quote or before the closing quote are doubled; other backslashes
// stay as they are ("E:\Backups\" becomes "E:\Backups\\").
std::wstring quoted_argument(std::wstring_view argument, bool always) {
    if (!always && !argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        return std::wstring(argument);
    }
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        text.push_back(c);
    }
    text.append(2 * backslashes, L'\\');
    text.push_back(L'"');
    return text;
}

std::wstring command_line_of(const std::vector<std::string>& arguments, bool always_quoted) {
    std::wstring line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line.push_back(L' ');
        line += quoted_argument(text_to_utf16(argument), always_quoted);
    }
    return line;
}

std::vector<std::string> arguments_of(const std::wstring& command_line) {
    // CommandLineToArgvW reads its first word by other rules, as a program's name: one
    // stands in front.
    const std::wstring line = L"program " + command_line;
    int count = 0;
    wchar_t** words = CommandLineToArgvW(line.c_str(), &count);
    // It fails only for want of memory.
    if (words == nullptr) throw std::bad_alloc();
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(utf16_to_text(words[i]));
    LocalFree(words);
    return arguments;
}


}  // namespace vellmorn::platform
