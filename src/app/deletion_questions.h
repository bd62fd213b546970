#pragma once
// What the window asks before it deletes backups: each set named with when it was made
// and what deleting it frees.

#include "app/backups_dialog.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vellmorn {

// The question of "Delete..." for the sets chosen.
std::string delete_question(const std::vector<ShownSet>& sets);

// The question of "Keep newest N" for the older sets it found.
std::string keep_newest_question(std::size_t keep, const std::vector<ShownSet>& older);

}  // namespace vellmorn
