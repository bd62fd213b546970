#pragma once
// Windows keeps a user's folder settings with variables in them ("%USERPROFILE%\Documents"),
// expanded when that user logs in. Read for another profile, they are expanded here.

#include "env/path.h"

#include <optional>
#include <string>
#include <string_view>

namespace vellmorn {

// value with every %NAME% expanded for the profile's user, names compared without letter
// case: USERPROFILE is the profile; the machine's own variables (SystemDrive, SystemRoot,
// windir, ProgramData, ALLUSERSPROFILE, PUBLIC, ProgramFiles) as this process has them. A
// "%" without a closing one stays as it is. nullopt when the value names a variable that
// only the user's own session knows (APPDATA, OneDrive, ...) or one that is not set.
std::optional<std::string> expand_profile_variables(std::string_view value, const Path& profile);

}  // namespace vellmorn
