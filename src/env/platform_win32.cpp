#include "env/platform.h"

#include "env/errors.h"
#include "env/file_id.h"
#include "env/text.h"
#include "env/win32_files.h"

#include <windows.h>
#include <shellapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <cstring>
#include <optional>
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

// The absolute, normalised form of path; nullopt when the system cannot give one.
std::optional<std::wstring> full_path_name(const Path& path) {
    const std::wstring& native = path.native();
    const DWORD needed = GetFullPathNameW(native.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::nullopt;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(native.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return std::nullopt;
    full.resize(length);
    return full;
}

Handle open_for_query(const Path& path) {
    // Backup semantics lets a folder be opened; no access right is asked for, so a file
    // in use by another program can still be queried.
    return Handle(CreateFileW(long_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

Path local_data_folder() {
    PWSTR folder = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) {
        Path path(folder);
        CoTaskMemFree(folder);
        return path;
    }
    CoTaskMemFree(folder);
    return Path(get_env_wide(L"LOCALAPPDATA").value_or(L"."));
}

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

namespace {

// Makes one folder; the error the system gave, or ERROR_SUCCESS. A folder being made cannot
// itself be missing, so "not found" is about the way to it: Wine says ERROR_FILE_NOT_FOUND
// where Windows says ERROR_PATH_NOT_FOUND (a drive that does not exist), and both read as
// the latter.
DWORD make_folder(const Path& path, SECURITY_ATTRIBUTES* security = nullptr) {
    if (CreateDirectoryW(long_path(path).c_str(), security)) return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error;
}

bool is_existing_folder(const Path& path) {
    const DWORD attributes = GetFileAttributesW(long_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// path is absolute and normalised, so that its parents are the folders on its way. A
// folder on the way that is missing is made first; at a drive's root, which cannot be
// made, the way ends, and the folder below it is the one the error names.
void make_folders(const Path& path) {
    if (is_existing_folder(path)) return;
    DWORD error = make_folder(path);
    if (error == ERROR_PATH_NOT_FOUND && path.parent_path().has_relative_path()) {
        make_folders(path.parent_path());
        error = make_folder(path);
    }
    if (error == ERROR_SUCCESS) return;
    if (error == ERROR_ALREADY_EXISTS) {
        // Made meanwhile by someone else. Otherwise a file has the name: the system's code
        // for a file where a folder must be, as when a file is opened as a folder.
        if (is_existing_folder(path)) return;
        error = ERROR_DIRECTORY;
    }
    throw_os_error(windows_error(error), "Could not create folder", path);
}

// Security that lets only the running user, the administrators and the system in, and
// nothing the folders above allow ("P": protected from what they pass down).
class OwnerOnlySecurity {
public:
    explicit OwnerOnlySecurity(const Path& shown) {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            throw_last_os_error("Could not read who runs the program to protect", shown);
        }
        const Handle owned(token);
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<char> user(size);
        LPWSTR sid = nullptr;
        if (!GetTokenInformation(token, TokenUser, user.data(), size, &size) ||
            !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
            throw_last_os_error("Could not read who runs the program to protect", shown);
        }
        const std::wstring descriptor = std::wstring(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;") + sid + L")";
        LocalFree(sid);
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor.c_str(), SDDL_REVISION_1,
                                                                  &attributes_.lpSecurityDescriptor, nullptr)) {
            throw_last_os_error("Could not protect", shown);
        }
    }
    ~OwnerOnlySecurity() { LocalFree(attributes_.lpSecurityDescriptor); }
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;
    SECURITY_ATTRIBUTES* get() { return &attributes_; }

private:
    SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

}  // namespace

bool create_folder(const Path& path, bool owner_only) {
    std::optional<OwnerOnlySecurity> security;
    if (owner_only) security.emplace(path);
    const DWORD error = make_folder(path, security ? security->get() : nullptr);
    if (error == ERROR_ALREADY_EXISTS) return false;
    if (error != ERROR_SUCCESS) throw_os_error(windows_error(error), "Could not create folder", path);
    return true;
}

void create_folders(const Path& path) { make_folders(Path(full_path_name(path).value_or(path.native()))); }

bool is_elevated() { return IsUserAnAdmin() != FALSE; }

bool has_administrators() { return true; }

std::error_code create_new_file(const Path& path) {
    const Handle created(
        CreateFileW(long_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!created.valid()) return last_os_error();
    return {};
}

void open_in_file_manager(const Path& path) {
    // The shell's default action (no verb) for a folder opens it in Explorer.
    ShellExecuteW(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::optional<FileId> id_of_handle(HANDLE handle) {
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        static_assert(sizeof id.FileId.Identifier == sizeof low + sizeof high);
        std::memcpy(&low, id.FileId.Identifier, sizeof low);
        std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
        return FileId{id.VolumeSerialNumber, low, high};
    }
    // File systems without 128-bit ids (FAT before Windows 8's drivers answer for it).
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, 0};
}

std::wstring long_path(const Path& path) {
    if (const auto full = full_path_name(path)) return extended_length_form(*full);
    return path.native();
}

}  // namespace vellmorn::platform

namespace vellmorn {

std::optional<FileId> file_id(const Path& path) {
    const platform::Handle handle = platform::open_for_query(path);
    if (!handle.valid()) return std::nullopt;
    return platform::id_of_handle(handle.get());
}

}  // namespace vellmorn
