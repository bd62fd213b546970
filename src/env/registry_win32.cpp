/*
 * Reads registry keys so that a missing key or value comes back empty, while other failures throw
 * an error carrying the caller's shown path. The value and subkey readers take a raw handle, so a
 * RegistryKey that owns it must outlive the call.
 */
#include "env/registry_win32.h"

#include "env/errors.h"
#include "env/win32_files.h"

#include <cwchar>

namespace vellmorn::platform {

RegistryKey open_key(HKEY parent, std::wstring_view subkey, const Path& shown) {
    RegistryKey key;
    const LSTATUS status = RegOpenKeyExW(parent, std::wstring(subkey).c_str(), 0, KEY_READ, key.receive());
    if (status == ERROR_FILE_NOT_FOUND) return {};
    if (status != ERROR_SUCCESS) throw_os_error(windows_error(status), READ_SETTINGS, shown);
    return key;
}

std::optional<std::wstring> text_value(HKEY key, const wchar_t* name, const Path& shown) {
    constexpr DWORD TEXT_TYPES = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    // Asks for the size, then reads; a value deleted between the two calls counts as missing.
    for (;;) {
        DWORD size = 0;
        LSTATUS status = RegGetValueW(key, nullptr, name, TEXT_TYPES, nullptr, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (status != ERROR_SUCCESS) throw_os_error(windows_error(status), READ_SETTINGS, shown);
        // One character more than reported: 8 bytes give 5 characters, and size is then passed as
        // 10.
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        status = RegGetValueW(key, nullptr, name, TEXT_TYPES, nullptr, value.data(), &size);
        if (status == ERROR_MORE_DATA) continue;  // it grew in between
        if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (status != ERROR_SUCCESS) throw_os_error(windows_error(status), READ_SETTINGS, shown);
        // Cuts at the first null, which drops the terminator and the spare character.
        value.resize(wcsnlen(value.c_str(), value.size()));
        return value;
    }
}

std::vector<std::wstring> subkey_names(HKEY key, const Path& shown) {
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];  // the longest key name the registry allows, with its end
        // Set again on each pass, because the call overwrites it with the length of the name.
        DWORD length = 256;
        const LSTATUS status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return names;
        if (status != ERROR_SUCCESS) throw_os_error(windows_error(status), READ_SETTINGS, shown);
        names.emplace_back(name, length);
    }
}

}  // namespace vellmorn::platform
