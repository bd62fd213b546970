#pragma once
// Whether the tests run under Wine, whose system file copy (CopyFileExW) never calls its
// progress routine: a copy there tells its bytes only when complete, and hears a stop only
// between files. Tests of what happens inside one file's copy take that into account.

#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmorn::testing {

inline bool running_under_wine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace vellmorn::testing
