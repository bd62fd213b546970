#include "env/program_start.h"

#include "env/com_security_win32.h"
#include "env/text.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>

namespace vellmorn {

std::vector<std::string> program_arguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) args.push_back(utf16_to_text(wide[i]));
        LocalFree(wide);
    }
    return args;
}

void prepare_com(bool window) {
    // The thread stays in its apartment as long as the program runs. A failure here leaves
    // COM to its defaults; the shadow copy, which needs more, asks again and says why it
    // could not be made.
    if (SUCCEEDED(CoInitializeEx(nullptr, window ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED))) {
        platform::secure_com_calls();
    }
}

void attach_to_parent_console() {
    // Output already redirected (to a file, a pipe) stays where it goes.
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

}  // namespace vellmorn
