/*
 * Opens the folder and asks Windows for its volume's name, serial and flags, first through the
 * handle and then through the volume's root. The name sets the size and time limits; the flags
 * decide encryption.
 */
#include "env/volume_facts.h"

#include "env/errors.h"
#include "env/text.h"
#include "env/win32_files.h"

#include <windows.h>

#include <vector>

namespace vellmorn::platform {

namespace {

VolumeFacts facts_of(const WCHAR* name, DWORD serial, DWORD flags) {
    VolumeFacts facts = facts_of_file_system(utf16_to_text(name));
    // Set after the lookup by name, which leaves serial and encryption at their defaults.
    facts.serial = serial;
    facts.keeps_encryption = (flags & FILE_SUPPORTS_ENCRYPTION) != 0;
    return facts;
}

}  // namespace

VolumeFacts volume_facts_of_handle(HANDLE folder, const std::wstring& path) {
    WCHAR name[MAX_PATH + 1] = {};
    DWORD serial = 0;
    DWORD flags = 0;
    if (GetVolumeInformationByHandleW(folder, nullptr, 0, &serial, nullptr, &flags, name, MAX_PATH + 1)) {
        return facts_of(name, serial, flags);
    }
    // Some redirectors (and Wine's mapped drives) answer only for the volume's root.
    std::vector<WCHAR> root(path.size() + 2);
    if (GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size())) &&
        GetVolumeInformationW(root.data(), nullptr, 0, &serial, nullptr, &flags, name, MAX_PATH + 1)) {
        return facts_of(name, serial, flags);
    }
    // Unknown: no limit is known, and no encrypted file is vouched for.
    return facts_of_file_system("");
}

VolumeFacts system_volume_facts(const Path& folder) {
    const std::wstring path = long_path(folder);
    // FILE_FLAG_BACKUP_SEMANTICS is required to open a folder. Only attributes are requested, and
    // full sharing lets others go on reading, writing or deleting.
    const Handle handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) throw_last_os_error("Could not read the file system of", folder);
    return volume_facts_of_handle(handle.get(), path);
}

}  // namespace vellmorn::platform
