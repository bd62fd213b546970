#include "backupset/set_pruning.h"

#include <map>

namespace vellmorn {

std::vector<ListedSet> sets_beyond_newest(const std::vector<ListedSet>& listed, std::size_t keep) {
    std::map<SetKind, std::size_t> kept;
    std::vector<ListedSet> older;
    for (const ListedSet& set : listed) {
        if (set.state != SetState::complete) continue;
        if (kept[set.kind] < keep) {
            ++kept[set.kind];
        } else {
            older.push_back(set);
        }
    }
    return older;
}

}  // namespace vellmorn
