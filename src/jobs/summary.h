#pragma once

#include <string>
#include <vector>

namespace vellmorn {

// "Done: {done} | Not present: {missing} | Not copied: {failed}": every done item; the
// first 10 missing and the first 5 failed files, each followed by " (+n more)" when cut.
// Items left out on purpose follow the done part as "Left out: ..." when there are any.
std::string format_summary(const std::vector<std::string>& completed_items,
                           const std::vector<std::string>& skipped_missing,
                           const std::vector<std::string>& failed_files, const std::vector<std::string>& left_out = {});

}  // namespace vellmorn
