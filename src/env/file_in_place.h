#pragma once
// A small file written whole beside its place and renamed into it once complete, so that a
// crash, a full drive or a failed write never leaves it half-written under its name: a
// set's manifest, the backup log, the units of the schedule.

#include "env/path.h"

#include <string_view>

namespace vellmorn {

// Writes content to temporary, then renames temporary to target. On a failure temporary is
// removed again, and OsError raised with action and target.
void write_into_place(const Path& target, const Path& temporary, std::string_view content, std::string_view action);

}  // namespace vellmorn
