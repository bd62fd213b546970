/*
 * Builds details text by plain appending, with no newline at the end.
 */
#include "jobs/details_text.h"

namespace vellmorn {

std::string listing(std::string_view title, const std::vector<std::string>& items) {
    std::string text = std::string(title) + " (" + std::to_string(items.size()) + "):";
    for (const std::string& item : items) text.append("\n").append(item);
    return text;
}

// The separator depends on the text so far, so empty parts at the front add no blank lines.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text.append(text.empty() ? "" : "\n\n").append(part);
    return text;
}

}  // namespace vellmorn
