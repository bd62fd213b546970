#pragma once
// Whether the program runs as an account other than the one signed in to the session:
// started with another user's administrator credentials, its "current profile" is that
// account's, not the signed-in person's. Implemented per platform
// (session_account_win32.cpp, session_account_posix.cpp).

#include <optional>
#include <string>

namespace vellmorn {

struct OtherAccount {
    std::string running_as;  // "PC\admin"
    std::string signed_in;   // "PC\john"
};

// On Windows the process token's user against the session's (WTSUserName); nullopt when
// they are one, or when either cannot be told. Elsewhere nullopt: sudo keeps the user's
// own home for the program.
std::optional<OtherAccount> running_as_another_account();

}  // namespace vellmorn
