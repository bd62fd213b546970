#pragma once
// A file is copied into a temporary file beside its destination and renamed over it
// when complete, so that an interrupted copy never leaves a truncated destination.

#include "env/path.h"

namespace vellmorn {

// A fresh name for that temporary file: ".<name>.vellmorn-partial-XXXXXX" in the
// destination's folder, with a long name cut short so that the result stays a valid name.
Path partial_file_path(const Path& dst);

}  // namespace vellmorn
