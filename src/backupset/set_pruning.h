#pragma once
// Which backups "Keep newest N" offers to delete.

#include "backupset/set_listing.h"

#include <cstddef>
#include <vector>

namespace vellmorn {

// The complete sets of each kind beyond the newest keep of that kind, as indices into
// listed (newest first), in its order. Sets that are not complete are never among them:
// they are no backup to keep, and a person decides on each.
std::vector<std::size_t> sets_beyond_newest(const std::vector<ListedSet>& listed, std::size_t keep);

}  // namespace vellmorn
