#pragma once
// The drive a backup location lies on, named so that a scheduled backup finds it again when
// it comes back under another letter (a USB stick plugged in after another drive).
// Implemented per platform (drive_volume_posix.cpp, drive_volume_win32.cpp).

#include "env/path.h"

#include <optional>
#include <string>

namespace vellmorn {

// The name of the drive that path lies on ("\\?\Volume{...}\" on Windows), when path
// starts with a drive letter of a local drive; nullopt for a network path, and on systems
// that mount a drive at one place each time (Linux mounts a USB stick under its label).
std::optional<std::string> drive_volume_of(const Path& path);

// path on drive volume as the drive is mounted now: the letter path starts with becomes the
// drive's letter now. nullopt when the drive is not connected.
std::optional<Path> on_drive_now(const std::string& volume, const Path& path);

}  // namespace vellmorn
