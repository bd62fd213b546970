/*
 * Walks a snapshot of the system's processes until an executable name matches; a snapshot that
 * cannot be taken reads as not running.
 */
#include "env/running_programs.h"

#include "env/text.h"
#include "env/win32_files.h"

#include <windows.h>
#include <tlhelp32.h>

#include <string>

namespace vellmorn {

bool program_running(std::string_view name) {
    const platform::Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) return false;
    const std::string wanted = lower_text(name);
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        if (lower_text(utf16_to_text(entry.szExeFile)) == wanted) return true;
    }
    return false;
}

}  // namespace vellmorn
