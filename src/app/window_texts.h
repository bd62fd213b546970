#pragma once
// Fixed texts of the window.

#include <string_view>

namespace vellmorn {

inline constexpr std::string_view APP_AUTHOR = "by Quenlor";

inline constexpr std::string_view NO_BACKUP_SELECTED = "No backup selected.";

// The status line from Cancel until the job has ended.
inline constexpr std::string_view STOPPING_STATUS = "Stopping\u2026";

}  // namespace vellmorn
