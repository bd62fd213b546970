#include "env/elevated_start.h"

#include "env/command_line_win32.h"
#include "env/errors.h"
#include "env/platform.h"

#include <windows.h>
#include <shellapi.h>

namespace vellmorn {

bool can_start_elevated() { return !platform::is_elevated(); }

void start_elevated(const Path& program, const std::vector<std::string>& arguments) {
    // A program with a window gets no console of its own: cmd.exe gives it one, and /k keeps
    // it open once the job has ended. cmd.exe takes the text after /k as it is once the
    // quotes around all of it are gone; every argument in quotes keeps "&" and the like in
    // a path from being read as cmd.exe's own.
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) throw_last_os_error("Could not start as administrator", program);
    const std::wstring shell = std::wstring(system, length) + L"\\cmd.exe";
    const std::wstring parameters = L"/k \"" + platform::quoted_argument(program.native(), true) + L" " +
                                    platform::command_line_of(arguments, true) + L"\"";
    SHELLEXECUTEINFOW start{};
    start.cbSize = sizeof start;
    start.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    start.lpVerb = L"runas";
    start.lpFile = shell.c_str();
    start.lpParameters = parameters.c_str();
    start.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&start)) throw_last_os_error("Could not start as administrator", program);
}

}  // namespace vellmorn
