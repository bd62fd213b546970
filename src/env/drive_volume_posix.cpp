#include "env/drive_volume.h"

namespace vellmorn {

// Linux has no drive letters: a USB stick is mounted under its label each time
// (/media/USER/LABEL), so the location's path finds it again.
std::optional<std::string> drive_volume_of(const Path&) { return std::nullopt; }

std::optional<Path> on_drive_now(const std::string&, const Path& path) { return path; }

}  // namespace vellmorn
