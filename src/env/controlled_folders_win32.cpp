#include "env/controlled_folders.h"

#include <windows.h>

#include <array>

namespace vellmorn {

namespace {

// 1 blocks; 2 only audits and 0 is off. Other values (the "block disk modification only"
// modes) do not block writes into the folders.
constexpr DWORD BLOCKS = 1;

}  // namespace

bool controlled_folder_access_on() {
    // A policy, when there is one, overrides what the user set in Windows Security.
    constexpr std::array<const wchar_t*, 2> KEYS = {
        L"SOFTWARE\\Policies\\Microsoft\\Windows Defender\\Windows Defender Exploit Guard\\Controlled Folder Access",
        L"SOFTWARE\\Microsoft\\Windows Defender\\Windows Defender Exploit Guard\\Controlled Folder Access"};
    for (const wchar_t* key : KEYS) {
        DWORD value = 0;
        DWORD size = sizeof(value);
        const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, key, L"EnableControlledFolderAccess",
                                            RRF_RT_REG_DWORD, nullptr, &value, &size);
        if (status == ERROR_SUCCESS) return value == BLOCKS;
    }
    return false;
}

}  // namespace vellmorn
