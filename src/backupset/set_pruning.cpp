/*
 * Picks surplus sets in one pass with a running count per kind, relying on the caller's
 * newest-first order.
 */
#include "backupset/set_pruning.h"

#include <map>

namespace vellmorn {

std::vector<std::size_t> sets_beyond_newest(const std::vector<ListedSet>& listed, std::size_t keep) {
    std::map<SetKind, std::size_t> kept;
    std::vector<std::size_t> older;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (listed[i].state != SetState::complete) continue;
        // A kind's first lookup starts its count at zero; with keep 0, every complete set lands in
        // older.
        if (kept[listed[i].kind] < keep) {
            ++kept[listed[i].kind];
        } else {
            older.push_back(i);
        }
    }
    return older;
}

}  // namespace vellmorn
