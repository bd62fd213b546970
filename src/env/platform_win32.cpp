#include "env/platform.h"

#include "env/text.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>
#include <vector>

namespace vellmorn::platform {

namespace {

std::optional<std::wstring> get_env_wide(const wchar_t* name) {
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::wstring();
    }
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
    value.resize(length);
    return value;
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

Handle open_for_query(const Path& path) {
    // Backup semantics lets a folder be opened; no access right is asked for, so a file
    // in use by another program can still be queried.
    return Handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

std::optional<std::string> get_env(const char* name) {
    const std::wstring wide = text_to_utf16(name);
    const auto value = get_env_wide(wide.c_str());
    if (!value) return std::nullopt;
    return utf16_to_text(*value);
}

std::optional<Path> home_directory() {
    const auto drive = get_env_wide(L"HOMEDRIVE");
    const auto rest = get_env_wide(L"HOMEPATH");
    if (!drive || !rest) return std::nullopt;
    return Path(*drive + *rest);
}

Path executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return Path(L".");
        if (length < buffer.size()) return Path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<Path> final_path(const Path& path) {
    const Handle handle = open_for_query(path);
    if (!handle.valid()) return std::nullopt;
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) {
            std::wstring text(buffer.data(), length);
            if (text.rfind(L"\\\\?\\UNC\\", 0) == 0) {
                text = L"\\\\" + text.substr(8);
            } else if (text.rfind(L"\\\\?\\", 0) == 0) {
                text = text.substr(4);
            }
            return Path(text);
        }
        buffer.resize(length + 1);
    }
}

bool is_admin() { return IsUserAnAdmin() != FALSE; }

void open_in_file_manager(const Path& path) {
    // The shell's default action (no verb) for a folder opens it in Explorer.
    ShellExecuteW(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::optional<FileId> file_id(const Path& path) {
    const Handle handle = open_for_query(path);
    if (!handle.valid()) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace vellmorn::platform
