/*
 * Answers two questions about accounts by comparing security identifiers: whether a folder may be
 * handled for a profile's user, and who made a backup entry. Both read the owner from disk through
 * owner_at, and the identifiers they compare are copied into Sid objects, so none depends on a
 * buffer the system has already taken back. For a folder, the profile list and the path's text are
 * checked first, and only then is the nearest existing folder's owner compared with the profile's.
 * An owner that cannot be read gives a refusal in one case and an entry not vouched for in the
 * other.
 */
#include "env/owners.h"

#include "env/machine_profiles.h"
#include "env/profile_list_win32.h"
#include "env/text.h"
#include "env/win32_files.h"

#include <windows.h>
#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>
#include <wtsapi32.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace vellmorn {

namespace {

// Inside this struct the plain name means the struct itself, so the system's function has to be
// called with the leading colons.
struct LocalFree {
    void operator()(void* memory) const { ::LocalFree(memory); }
};
using SidText = std::unique_ptr<wchar_t, LocalFree>;

// A security identifier held in memory of its own.
class Sid {
public:
    static std::optional<Sid> from_text(const std::wstring& text) {
        PSID sid = nullptr;
        if (!ConvertStringSidToSidW(text.c_str(), &sid)) return std::nullopt;
        // The system allocated this identifier, so it is copied before that memory is freed.
        Sid copy(sid);
        ::LocalFree(sid);
        return copy;
    }
    // The identifier must be a valid one, since its length is read from its own header. The bytes
    // are sized before the body runs, so get() already points at enough room.
    explicit Sid(PSID sid) : bytes_(GetLengthSid(sid)) { CopySid(static_cast<DWORD>(bytes_.size()), get(), sid); }
    // The system's calls take a pointer that is not const even where they only read, hence the
    // cast. Only the constructor writes through it.
    PSID get() const { return const_cast<unsigned char*>(bytes_.data()); }
    bool operator==(const Sid& other) const { return EqualSid(get(), other.get()) != FALSE; }

private:
    std::vector<unsigned char> bytes_;
};

// The owner of what stands at path, not followed when it is a link; nullopt when it cannot
// be read (as on a FAT drive, which keeps no owners).
std::optional<Sid> owner_at(const Path& path) {
    // Reading the owner needs no more than READ_CONTROL. Backup semantics are what lets
    // CreateFileW open a folder, and the reparse point flag opens a link itself instead of its
    // target.
    const platform::Handle handle(CreateFileW(
        platform::long_path(path).c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid()) return std::nullopt;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<Sid> found;
    // The owner points into the descriptor, so it must be copied before the descriptor is freed. A
    // descriptor without an owner leaves the result empty.
    if (owner != nullptr && IsValidSid(owner)) found.emplace(owner);
    ::LocalFree(descriptor);
    return found;
}

std::optional<Sid> token_user() {
    std::optional<std::vector<unsigned char>> user = platform::process_user_sid();
    if (!user) return std::nullopt;
    return Sid(user->data());
}

// The account signed in to this session, who may have started the program with another
// account's administrator credentials.
std::optional<Sid> session_user() {
    LPWSTR user = nullptr;
    DWORD size = 0;
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSUserName, &user, &size)) {
        return std::nullopt;
    }
    // Copied because the session's buffer is freed on the next line.
    const std::wstring name = user != nullptr ? user : L"";
    WTSFreeMemory(user);
    if (name.empty()) return std::nullopt;
    DWORD sid_size = 0;
    DWORD domain_size = 0;
    SID_NAME_USE use{};
    // This call is expected to fail: it only fills in the sizes needed. An unknown name leaves
    // sid_size at 0, which is tested below before the second call.
    LookupAccountNameW(nullptr, name.c_str(), nullptr, &sid_size, nullptr, &domain_size, &use);
    std::vector<unsigned char> sid(sid_size);
    std::vector<wchar_t> domain(domain_size + 1);
    if (sid_size == 0 ||
        !LookupAccountNameW(nullptr, name.c_str(), sid.data(), &sid_size, domain.data(), &domain_size, &use)) {
        return std::nullopt;
    }
    return Sid(sid.data());
}

// Gives DOMAIN\name, or the identifier's own text when the system finds no name for it, as with a
// deleted account.
std::string account_name(const Sid& sid) {
    WCHAR name[256];
    WCHAR domain[256];
    DWORD name_size = 256;
    DWORD domain_size = 256;
    SID_NAME_USE use{};
    if (LookupAccountSidW(nullptr, sid.get(), name, &name_size, domain, &domain_size, &use)) {
        return utf16_to_text(std::wstring(domain).append(L"\\").append(name));
    }
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid.get(), &text)) return "an unknown account";
    const SidText held(text);
    return utf16_to_text(text);
}

std::optional<Path> known_folder(REFKNOWNFOLDERID id) {
    PWSTR place = nullptr;
    // DONT_VERIFY returns the path without checking that the folder exists. The buffer is to be
    // freed whether the call succeeds or not.
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &place);
    std::optional<Path> found;
    if (SUCCEEDED(result) && place != nullptr && *place != L'\0') found = Path(place);
    CoTaskMemFree(place);
    return found;
}

// Folders no profile's settings may lead an administrator's job into: the system's own and
// every other profile (and the users root's folders that belong to no one, Public included).
bool in_a_forbidden_folder(const Path& profile, const Path& place, const std::vector<platform::ListedProfile>& listed) {
    for (const KNOWNFOLDERID* id :
         {&FOLDERID_Windows, &FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramData}) {
        if (const auto folder = known_folder(*id); folder && lies_inside(place, *folder)) return true;
    }
    // With the profile C:\Users\one, both C:\Users\Public and C:\Users itself are refused here,
    // while C:\Users\one\Data passes.
    if (const auto root = get_users_root(); root && lies_inside(place, *root) && !lies_inside(place, profile)) {
        return true;
    }
    // Catches profiles that are kept outside the users root.
    return std::any_of(listed.begin(), listed.end(), [&](const platform::ListedProfile& other) {
        return !same_place(other.path, profile) && lies_inside(place, other.path);
    });
}

}  // namespace

bool belongs_to_profile_user(const Path& profile, const Path& place) {
    std::vector<platform::ListedProfile> listed;
    try {
        listed = platform::listed_profiles();
    } catch (const std::exception&) {
        return false;
    }
    const auto entry = std::find_if(listed.begin(), listed.end(),
                                    [&](const platform::ListedProfile& one) { return same_place(one.path, profile); });
    if (entry == listed.end() || !is_full_path(place) || in_a_forbidden_folder(profile, place, listed)) return false;
    const std::optional<Sid> user = Sid::from_text(entry->sid);
    if (!user) return false;
    // A folder not made yet is made in the nearest one there, which must be the user's.
    for (Path folder = place;; folder = folder.parent_path()) {
        const DWORD attributes = GetFileAttributesW(platform::long_path(folder).c_str());
        // The first folder that exists decides. If only D:\Data exists, D:\Data\new\set climbs two
        // steps and D:\Data must be the user's.
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
            const std::optional<Sid> owner = owner_at(folder);
            return owner && *owner == *user;
        }
        const DWORD error = GetLastError();
        // Only a missing name lets the search climb. Another error, such as access denied, says
        // nothing about what stands there and ends it. A root is its own parent, so a missing
        // drive ends the loop too.
        if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) || folder == folder.parent_path()) {
            return false;
        }
    }
}

EntryOwner entry_owner(const Path& path) {
    const std::optional<Sid> owner = owner_at(path);
    if (!owner) return {};
    const auto is = [&](WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(owner->get(), type) != FALSE; };
    if (is(WinBuiltinAdministratorsSid) || is(WinLocalSystemSid)) return {.vouched = true, .other_account = ""};
    // Tested before the signed-in account, because the two are usually the same and the running
    // account is vouched for. They differ when the program was started with another account's
    // credentials.
    if (const auto running = token_user(); running && *running == *owner) return {.vouched = true, .other_account = ""};
    // The signed-in user's own entry is neither vouched for nor named as someone else's, the same
    // result as for an unreadable owner.
    if (const auto signed_in = session_user(); signed_in && *signed_in == *owner) return {};
    return {.vouched = false, .other_account = account_name(*owner)};
}

}  // namespace vellmorn
