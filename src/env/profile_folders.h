#pragma once
// Where a profile keeps what the program copies.

#include <array>
#include <string_view>

namespace vellmorn {

// The standard folders of a profile; this order governs copying, status lines, summary
// items and the manifest.
inline constexpr std::array<std::string_view, 6> PROFILE_FOLDERS{"Desktop", "Documents", "Pictures",
                                                                 "Music",   "Downloads", "Videos"};

// Chrome's user data folder relative to a profile (joined with the platform separator
// by path_from_text).
inline constexpr std::string_view CHROME_RELATIVE_PATH = "AppData/Local/Google/Chrome/User Data";

}  // namespace vellmorn
