#include "env/program_start.h"

#include "env/text.h"

#include <windows.h>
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

void attach_to_parent_console() {
    // Output already redirected (to a file, a pipe) stays where it goes.
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

}  // namespace vellmorn
