#pragma once
// Why a backup location may be no backup at all: a location on the same drive as a profile
// it backs up is lost with that drive (and the drive about to be wiped is the one the
// profile is on), and the temporary folder is emptied by Windows and clean-up tools.

#include "env/path.h"

#include <optional>
#include <string>
#include <vector>

namespace vellmorn {

// The warning for the backup question, or empty: the drives are compared by their
// volume facts, and the location is inside temp_folder or not. A place whose drive cannot
// be read gives no warning.
std::string location_warning(const Path& location, const std::vector<Path>& profiles,
                             const std::optional<Path>& temp_folder);

// The system's temporary folder (%TEMP% on Windows, TMPDIR or /tmp elsewhere); nullopt
// when it cannot be told.
std::optional<Path> system_temp_folder();

}  // namespace vellmorn
