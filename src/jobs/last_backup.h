#pragma once
// How long ago the last profile backup in a location was made, as the window says it.

#include "backupset/local_time.h"
#include "backupset/set_listing.h"

#include <string>
#include <vector>

namespace vellmorn {

// Of the newest complete profile backup among sets (as list_backup_sets gives them):
// "Last backup: today at 14:05", "Last backup: yesterday at 09:30", "Last backup: 3 days
// ago"; "Last backup: none in this location" when there is none.
std::string last_backup_text(const std::vector<ListedSet>& sets, const LocalTime& now);

}  // namespace vellmorn
