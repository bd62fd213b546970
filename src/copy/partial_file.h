#pragma once
// A file is copied into a temporary file beside its destination and renamed over it
// when complete, so that an interrupted copy never leaves a truncated destination.

#include "env/path.h"

#include <string_view>

namespace vellmorn {

// A fresh name for that temporary file: ".<name>.vellmorn-partial-XXXXXX" in the
// destination's folder, with a long name cut short so that the result stays a valid name.
Path partial_file_path(const Path& dst);

// Whether a file name (text form) has that form: a temporary file that a killed copy
// left behind, never user data.
bool is_partial_file_name(std::string_view name);

// Removes such leftovers among the files of folder, quietly: what cannot be removed stays.
void remove_partial_files(const Path& folder);

}  // namespace vellmorn
