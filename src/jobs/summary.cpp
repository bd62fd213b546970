#include "jobs/summary.h"

#include <algorithm>
#include <cstddef>

namespace vellmorn {

namespace {

std::string join_part(const std::vector<std::string>& items, std::size_t limit) {
    if (items.empty()) return "None";
    const std::size_t shown = std::min(limit, items.size());
    std::string text;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) text += ", ";
        text += items[i];
    }
    if (items.size() > shown) text += " (+" + std::to_string(items.size() - shown) + " more)";
    return text;
}

}  // namespace

std::string format_summary(const std::vector<std::string>& completed_items,
                           const std::vector<std::string>& skipped_missing,
                           const std::vector<std::string>& skipped_locked) {
    return "Done: " + join_part(completed_items, completed_items.size()) +
           " | Missing: " + join_part(skipped_missing, 10) + " | Locked/In Use: " + join_part(skipped_locked, 5);
}

}  // namespace vellmorn
