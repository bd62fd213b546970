#pragma once
// The text behind a final dialog's "Show Details...": titled lists, a blank line between.

#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

// "{title} ({n}):" and the items, one a line.
std::string listing(std::string_view title, const std::vector<std::string>& items);

// The parts of a final dialog's details, a blank line between them.
std::string joined(const std::vector<std::string>& parts);

}  // namespace vellmorn
