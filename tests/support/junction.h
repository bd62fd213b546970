#pragma once
// Windows junctions for tests: links to folders that any user may make, as programs and
// people plant them.

#include "env/path.h"

namespace vellmorn::testing {

// Turns the empty folder junction into a junction to target; false when the system
// does not support it.
bool make_junction(const Path& junction, const Path& target);

}  // namespace vellmorn::testing
