/*
 * Ties a ProfileList key to an object's lifetime: the constructor creates the key and stores the
 * profile path in it, and the destructor deletes it. Writing under HKEY_LOCAL_MACHINE normally
 * takes administrator rights.
 */
#include "support/profile_list_entry.h"

#include <windows.h>

#include <stdexcept>

namespace vellmorn::testing {

ProfileListEntry::ProfileListEntry(const std::wstring& sid, const Path& path)
    : key_(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + sid) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        throw std::runtime_error("could not enter a profile in ProfileList");
    }
    const std::wstring& value = path.native();
    // The size is in bytes and includes the terminating null, as registry strings require: a path
    // of 10 characters is stored as 22 bytes.
    const LSTATUS set =
        RegSetValueExW(key, L"ProfileImagePath", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    // The handle is closed before the result is looked at, so the throw below does not leak it.
    RegCloseKey(key);
    if (set != ERROR_SUCCESS) throw std::runtime_error("could not set the path of a profile in ProfileList");
}

ProfileListEntry::~ProfileListEntry() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, key_.c_str()); }

}  // namespace vellmorn::testing
