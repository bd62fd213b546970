/*
 * Sets the time through the Windows API: the system time is converted to a FILETIME, the folder is
 * opened just for its attributes, and a failure of either call is raised as std::system_error.
 */
#include "support/folder_time.h"

#include <windows.h>

#include <system_error>

namespace vellmorn::testing {

void set_folder_time(const Path& folder, std::chrono::sys_seconds time) {
    // FILETIME counts 100-nanosecond steps since 1601-01-01.
    constexpr long long SECONDS_1601_TO_1970 = 11644473600LL;
    // The shift to 1601 comes before scaling to ticks: 1970-01-01 itself gives 116444736000000000.
    // FILETIME then takes the low and high 32 bits separately.
    const unsigned long long ticks =
        static_cast<unsigned long long>(time.time_since_epoch().count() + SECONDS_1601_TO_1970) * 10000000ULL;
    const FILETIME modified{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    // Only backup semantics open a folder.
    const HANDLE handle =
        CreateFileW(folder.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "open folder");
    }
    // Null pointers leave the creation and last access times as they are.
    const BOOL done = SetFileTime(handle, nullptr, nullptr, &modified);
    // Read before CloseHandle, which could replace the error code.
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!done) throw std::system_error(static_cast<int>(error), std::system_category(), "set folder time");
}

}  // namespace vellmorn::testing
