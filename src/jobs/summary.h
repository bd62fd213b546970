#pragma once

#include <string>
#include <vector>

namespace vellmorn {

// "Done: {done} | Missing: {missing} | Locked/In Use: {locked}": every done item; the
// first 10 missing and the first 5 locked, each followed by " (+n more)" when cut.
std::string format_summary(const std::vector<std::string>& completed_items,
                           const std::vector<std::string>& skipped_missing,
                           const std::vector<std::string>& skipped_locked);

}  // namespace vellmorn
