/*
 * Joins four lists of names into one line, its parts divided by " | ", and cuts the missing and
 * failed lists so that the line stays short.
 */
#include "jobs/summary.h"

#include <algorithm>
#include <cstddef>

namespace vellmorn {

namespace {

// An empty list reads "None". With a limit of 5 and 7 items, five are listed and " (+2 more)"
// follows.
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
                           const std::vector<std::string>& failed_files, const std::vector<std::string>& left_out) {
    // The limit is the list's own size, so nothing is cut.
    std::string text = "Done: " + join_part(completed_items, completed_items.size());
    if (!left_out.empty()) text.append(" | Left out: ").append(join_part(left_out, left_out.size()));
    return text + " | Not present: " + join_part(skipped_missing, 10) + " | Not copied: " + join_part(failed_files, 5);
}

}  // namespace vellmorn
