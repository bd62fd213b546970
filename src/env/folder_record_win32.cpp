#include "env/folder_record.h"

#include "env/errors.h"
#include "env/platform.h"
#include "env/profile_list_win32.h"
#include "env/profile_variables.h"
#include "env/registry_win32.h"
#include "env/text.h"
#include "env/win32_files.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <sddl.h>

#include <string_view>
#include <utility>
#include <vector>

namespace vellmorn::platform {

namespace {

// In PROFILE_FOLDERS order: the system's names for the six folders, and the values under
// User Shell Folders that hold where a user put them. Windows names the Videos value
// "My Video", Wine "My Videos"; the first one present counts.
const std::array<const KNOWNFOLDERID*, PROFILE_FOLDERS.size()> KNOWN_FOLDER_IDS{
    &FOLDERID_Desktop, &FOLDERID_Documents, &FOLDERID_Pictures, &FOLDERID_Music, &FOLDERID_Downloads, &FOLDERID_Videos};
const std::array<std::vector<const wchar_t*>, PROFILE_FOLDERS.size()> SHELL_FOLDER_VALUES{
    {{L"Desktop"},
     {L"Personal"},
     {L"My Pictures"},
     {L"My Music"},
     {L"{374DE290-123F-4565-9164-39C4925E467B}"},
     {L"My Video", L"My Videos"}}};

constexpr std::wstring_view SHELL_FOLDERS_KEY =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr std::wstring_view ONEDRIVE_ACCOUNTS_KEY = L"Software\\Microsoft\\OneDrive\\Accounts";
constexpr std::wstring_view SYNC_ROOTS_KEY = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\SyncRootManager";

RecordedFolder recorded_folder(const std::optional<std::wstring>& value, const Path& profile) {
    if (!value) return {};
    const std::string text = utf16_to_text(*value);
    if (text.empty()) return {.place = std::nullopt, .unreadable = "the setting is empty"};
    const std::optional<std::string> expanded = expand_profile_variables(text, profile);
    if (!expanded) {
        return {.place = std::nullopt,
                .unreadable = "\"" + text + "\" holds a variable that only its user's own session knows"};
    }
    return {.place = path_from_text(*expanded)};
}

// The OneDrive folders of a user's accounts under their key root.
std::vector<Path> onedrive_roots(HKEY user_root, const Path& shown) {
    std::vector<Path> roots;
    const RegistryKey accounts = open_key(user_root, ONEDRIVE_ACCOUNTS_KEY, shown);
    if (accounts.get() == nullptr) return roots;
    for (const std::wstring& account : subkey_names(accounts.get(), shown)) {
        const RegistryKey key = open_key(accounts.get(), account, shown);
        if (key.get() == nullptr) continue;
        if (const auto folder = text_value(key.get(), L"UserFolder", shown); folder && !folder->empty()) {
            roots.push_back(Path(*folder));
        }
    }
    return roots;
}

// The folders that cloud providers (OneDrive, Dropbox, iCloud, Box, ...) registered with the
// system as the user's sync roots: each is treated as OneDrive is.
std::vector<Path> sync_roots(const std::wstring& sid) {
    const Path shown(L"HKEY_LOCAL_MACHINE\\" + std::wstring(SYNC_ROOTS_KEY));
    std::vector<Path> roots;
    const RegistryKey providers = open_key(HKEY_LOCAL_MACHINE, SYNC_ROOTS_KEY, shown);
    if (providers.get() == nullptr) return roots;
    for (const std::wstring& provider : subkey_names(providers.get(), shown)) {
        const RegistryKey users = open_key(providers.get(), provider + L"\\UserSyncRoots", shown);
        if (users.get() == nullptr) continue;
        if (const auto folder = text_value(users.get(), sid.c_str(), shown); folder && !folder->empty()) {
            roots.push_back(Path(*folder));
        }
    }
    return roots;
}

// The security identifier of the account the program runs as; nullopt when it cannot be read.
std::optional<std::wstring> own_sid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::nullopt;
    const Handle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return std::nullopt;
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        return std::nullopt;
    }
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

// A user's settings under the root of their keys (HKEY_USERS\<SID>, or a loaded NTUSER.DAT).
FolderRecord record_under(HKEY user_root, const Path& profile, const Path& shown) {
    FolderRecord record;
    const RegistryKey folders = open_key(user_root, SHELL_FOLDERS_KEY, shown);
    if (folders.get() != nullptr) {
        for (std::size_t i = 0; i < SHELL_FOLDER_VALUES.size(); ++i) {
            std::optional<std::wstring> value;
            for (const wchar_t* name : SHELL_FOLDER_VALUES[i]) {
                if (!value) value = text_value(folders.get(), name, shown);
            }
            record.folders[i] = recorded_folder(value, profile);
        }
    }
    record.onedrive_roots = onedrive_roots(user_root, shown);
    return record;
}

// The security identifier under which the machine lists the profile; nullopt when it lists
// it under none.
std::optional<std::wstring> profile_sid(const Path& profile) {
    for (const ListedProfile& listed : listed_profiles()) {
        if (same_place(listed.path, profile)) return listed.sid;
    }
    return std::nullopt;
}

std::error_code hresult_error(HRESULT result) {
    return HRESULT_FACILITY(result) == FACILITY_WIN32 ? windows_error(HRESULT_CODE(result))
                                                      : windows_error(static_cast<DWORD>(result));
}

}  // namespace

// The system knows whose folders these are; the profile is not needed to ask it.
FolderRecord own_folder_record(const Path& /*profile*/) {
    FolderRecord record;
    for (std::size_t i = 0; i < KNOWN_FOLDER_IDS.size(); ++i) {
        PWSTR place = nullptr;
        // Asked not to create the folder nor to check that it exists: a folder moved to a drive
        // that is not there now is still where the user's data is.
        const HRESULT result = SHGetKnownFolderPath(*KNOWN_FOLDER_IDS[i], KF_FLAG_DONT_VERIFY, nullptr, &place);
        if (SUCCEEDED(result) && place != nullptr && *place != L'\0') {
            record.folders[i].place = Path(place);
        } else {
            record.folders[i].unreadable = FAILED(result)
                                               ? "the system could not say: " + os_message(hresult_error(result))
                                               : "the setting is empty";
        }
        CoTaskMemFree(place);
    }
    for (const wchar_t* name : {L"OneDrive", L"OneDriveConsumer", L"OneDriveCommercial"}) {
        if (const auto root = get_env(utf16_to_text(name).c_str()); root && !root->empty()) {
            record.onedrive_roots.push_back(path_from_text(*root));
        }
    }
    const std::vector<Path> accounts = onedrive_roots(HKEY_CURRENT_USER, Path(L"HKEY_CURRENT_USER"));
    record.onedrive_roots.insert(record.onedrive_roots.end(), accounts.begin(), accounts.end());
    if (const auto sid = own_sid()) {
        const std::vector<Path> synced = sync_roots(*sid);
        record.onedrive_roots.insert(record.onedrive_roots.end(), synced.begin(), synced.end());
    }
    return record;
}

namespace {

// The settings of a profile from its keys: HKEY_USERS while its user is logged in (their
// NTUSER.DAT is locked then), else its NTUSER.DAT.
std::optional<FolderRecord> record_of_keys(const Path& profile, const std::optional<std::wstring>& sid) {
    if (sid) {
        const Path shown(L"HKEY_USERS\\" + *sid);
        const RegistryKey user_root = open_key(HKEY_USERS, *sid, shown);
        if (user_root.get() != nullptr) return record_under(user_root.get(), profile, shown);
    }
    const Path hive = profile / L"NTUSER.DAT";
    if (GetFileAttributesW(long_path(hive).c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
        throw_os_error(windows_error(error), READ_SETTINGS, hive);
    }
    RegistryKey user_root;
    // Loaded for this process alone and read only: nothing is written to the user's hive.
    const LSTATUS status = RegLoadAppKeyW(hive.c_str(), user_root.receive(), KEY_READ, REG_PROCESS_APPKEY, 0);
    if (status != ERROR_SUCCESS) throw_os_error(windows_error(status), READ_SETTINGS, hive);
    // Some systems answer success without loading anything.
    if (user_root.get() == nullptr) throw_os_error(windows_error(ERROR_CALL_NOT_IMPLEMENTED), READ_SETTINGS, hive);
    return record_under(user_root.get(), profile, hive);
}

}  // namespace

std::optional<FolderRecord> profile_folder_record(const Path& profile) {
    const std::optional<std::wstring> sid = profile_sid(profile);
    std::optional<FolderRecord> record = record_of_keys(profile, sid);
    if (record && sid) {
        const std::vector<Path> synced = sync_roots(*sid);
        record->onedrive_roots.insert(record->onedrive_roots.end(), synced.begin(), synced.end());
    }
    return record;
}

}  // namespace vellmorn::platform
