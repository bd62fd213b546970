#include "env/volume_facts.h"

#include "env/errors.h"
#include "env/text.h"
#include "env/win32_files.h"

#include <windows.h>

namespace vellmorn::platform {

VolumeFacts volume_facts_of_handle(HANDLE folder, const Path& shown) {
    WCHAR name[MAX_PATH + 1] = {};
    DWORD serial = 0;
    DWORD flags = 0;
    if (!GetVolumeInformationByHandleW(folder, nullptr, 0, &serial, nullptr, &flags, name, MAX_PATH + 1)) {
        throw_last_os_error("Could not read the file system of", shown);
    }
    VolumeFacts facts = facts_of_file_system(utf16_to_text(name));
    facts.serial = serial;
    facts.keeps_encryption = (flags & FILE_SUPPORTS_ENCRYPTION) != 0;
    return facts;
}

VolumeFacts system_volume_facts(const Path& folder) {
    const Handle handle(CreateFileW(long_path(folder).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) throw_last_os_error("Could not read the file system of", folder);
    return volume_facts_of_handle(handle.get(), folder);
}

}  // namespace vellmorn::platform
