#pragma once
// Reading the Windows registry: an owned key, opened read only, its text values and the
// names of its subkeys. A failure raises OsError with READ_SETTINGS and the key's name.

#include "env/path.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellmorn::platform {

inline constexpr std::string_view READ_SETTINGS = "Could not read the folder settings";

class RegistryKey {
public:
    RegistryKey() = default;
    explicit RegistryKey(HKEY key) : key_(key) {}
    ~RegistryKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
    RegistryKey& operator=(RegistryKey&&) = delete;
    HKEY get() const { return key_; }
    HKEY* receive() { return &key_; }

private:
    HKEY key_ = nullptr;
};

// The subkey, read only; an empty key when it does not exist. shown names it in errors.
RegistryKey open_key(HKEY parent, std::wstring_view subkey, const Path& shown);

// A text value as stored, variables unexpanded; nullopt when there is none.
std::optional<std::wstring> text_value(HKEY key, const wchar_t* name, const Path& shown);

// The names of a key's subkeys.
std::vector<std::wstring> subkey_names(HKEY key, const Path& shown);

}  // namespace vellmorn::platform
