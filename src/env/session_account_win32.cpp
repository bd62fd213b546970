#include "env/session_account.h"

#include "env/text.h"
#include "env/win32_files.h"

#include <windows.h>
#include <wtsapi32.h>

#include <vector>

namespace vellmorn {

namespace {

std::optional<std::wstring> token_account() {
    std::optional<std::vector<unsigned char>> user = platform::process_user_sid();
    if (!user) return std::nullopt;
    const PSID sid = user->data();
    WCHAR name[256];
    WCHAR domain[256];
    // Both sizes count characters, not bytes; a name too long for its buffer makes the lookup
    // fail.
    DWORD name_size = 256;
    DWORD domain_size = 256;
    SID_NAME_USE use{};
    if (!LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use)) return std::nullopt;
    return std::wstring(domain).append(L"\\").append(name);
}

std::optional<std::wstring> session_text(WTS_INFO_CLASS what) {
    LPWSTR text = nullptr;
    DWORD size = 0;
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, what, &text, &size)) {
        return std::nullopt;
    }
    // Copied first, since WTSFreeMemory releases the buffer that text points to.
    std::wstring value = text != nullptr ? text : L"";
    WTSFreeMemory(text);
    return value;
}

std::optional<std::wstring> session_account() {
    const auto user = session_text(WTSUserName);
    const auto domain = session_text(WTSDomainName);
    // The user name is empty when nobody is signed in to the session; an empty domain passes.
    if (!user || user->empty() || !domain) return std::nullopt;
    return std::wstring(*domain).append(L"\\").append(*user);
}

}  // namespace

namespace platform {

std::optional<std::vector<unsigned char>> process_user_sid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::nullopt;
    const Handle token(raw);
    DWORD size = 0;
    // This call is expected to fail: it only reports the size needed, which stays 0 if it cannot.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return std::nullopt;
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    const auto* first = static_cast<const unsigned char*>(sid);
    // The SID lies inside buffer, which ends with this function, so its own bytes are copied out.
    return std::vector<unsigned char>(first, first + GetLengthSid(sid));
}

}  // namespace platform

std::optional<OtherAccount> running_as_another_account() {
    const auto running = token_account();
    const auto signed_in = session_account();
    if (!running || !signed_in) return std::nullopt;
    const std::string running_text = utf16_to_text(*running);
    const std::string signed_in_text = utf16_to_text(*signed_in);
    // Account names ignore letter case.
    if (lower_text(running_text) == lower_text(signed_in_text)) return std::nullopt;
    return OtherAccount{running_text, signed_in_text};
}

}  // namespace vellmorn
