#pragma once
// What a Chrome restore checks first. Chrome encrypts its saved passwords and cookies for
// the Windows user and PC that saved them (DPAPI): restored into another account, or onto
// another PC, Chrome cannot read them. And a running Chrome writes over what is restored.

#include "env/path.h"

#include <string>
#include <string_view>

namespace vellmorn {

// What the Chrome restore question and final dialog say when the set's recorded profile is
// not the logged-in one; empty when it is, or when the set records none.
std::string chrome_moved_note(const std::string& recorded_profile, const Path& current_profile);

// What a Chrome backup's question and final dialog say, while the old PC is still there to
// act on it: the passwords and cookies in the backup open only for this account on this PC.
inline constexpr const char* CHROME_SECRETS_AT_BACKUP =
    "Chrome encrypts saved passwords and cookies for this Windows account on this PC: restored anywhere else, "
    "Chrome cannot read them. Before moving to another PC, turn on Chrome sync, or export the passwords in "
    "Chrome (Settings > Passwords, Export passwords) and keep that file safe.";

// Chrome's program, as the system lists running programs.
inline constexpr std::string_view CHROME_PROGRAM = NATIVE_PATH_STYLE == PathStyle::windows ? "chrome.exe" : "chrome";

// Said, as an error, when Restore Chrome is started while Chrome runs.
inline constexpr const char* CHROME_RUNNING_TEXT =
    "Chrome is running. Close every Chrome window (and Chrome in the notification area), then start Restore "
    "Chrome Only again: a running Chrome overwrites the restored files and holds some of them open.";

}  // namespace vellmorn
