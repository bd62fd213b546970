#pragma once
// Fixed texts of the window.

#include <array>
#include <string_view>

namespace vellmorn {

inline constexpr std::string_view APP_AUTHOR = "by Quenlor";

inline constexpr std::string_view NO_BACKUP_SELECTED = "No backup selected.";

// The boxes of the "Included" box: the six folders in their order, then the loose files.
// "&" marks each one's Alt key.
inline constexpr std::array<const char*, 7> ITEM_LABELS{
    "&Desktop", "Docume&nts", "&Pictures", "Mus&ic", "Downlo&ads", "&Videos", "Loose files in &the profile root"};

// The box of the backup question, elevated: every file read from a shadow copy of its drive.
inline constexpr const char* COPY_FILES_IN_USE = "Copy files that are in use (read every file from a shadow copy)";

// A restore question answered with no folder ticked.
inline constexpr const char* NOTHING_TICKED = "No folder was ticked: nothing was restored.";

// The status line from Cancel until the job has ended.
inline constexpr std::string_view STOPPING_STATUS = "Stopping\u2026";

}  // namespace vellmorn
