#include "jobs/progress_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vellmorn {

namespace {

// U+00B7 MIDDLE DOT between the parts.
constexpr const char* SEPARATOR = " \u00b7 ";

}  // namespace

std::string count_text(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
        text.push_back(digits[i]);
    }
    return text;
}

std::string size_text(std::uint64_t bytes) {
    static constexpr std::array<const char*, 5> UNITS = {"KB", "MB", "GB", "TB", "PB"};
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // 1023.96 KB would print as "1024.0 KB": such a value goes up one unit.
    while (value >= 1023.95 && unit + 1 < UNITS.size()) {
        value /= 1024.0;
        ++unit;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, value < 99.95 ? "%.1f %s" : "%.0f %s", value, UNITS[unit]);
    return buffer;
}

std::string time_left_text(std::chrono::seconds left) {
    const long long seconds = std::max<long long>(left.count(), 0);
    if (seconds < 60) {
        // To the next 5 seconds: a countdown by single seconds only looks precise.
        return "about " + std::to_string(std::max<long long>((seconds + 4) / 5 * 5, 5)) + " s left";
    }
    const long long minutes = (seconds + 30) / 60;
    if (minutes < 60) return "about " + std::to_string(minutes) + " min left";
    const long long rest = minutes % 60;
    std::string text = "about " + std::to_string(minutes / 60) + " h";
    if (rest != 0) text.append(" ").append(std::to_string(rest)).append(" min");
    return text + " left";
}

std::string progress_text(std::uint64_t files_done, std::uint64_t files_total, std::uint64_t bytes_done,
                          std::uint64_t bytes_total, std::optional<std::chrono::seconds> left) {
    std::string text = count_text(files_done) + " of " + count_text(files_total) + (files_total == 1 ? " file" : " files");
    // A job that counts files alone (Verify) or frees bytes rather than writing them (a
    // deletion) has no bytes to show: "0 bytes of 0 bytes" would say nothing true.
    if (bytes_total > 0) text += SEPARATOR + size_text(bytes_done) + " of " + size_text(bytes_total);
    if (left) text += SEPARATOR + time_left_text(*left);
    return text;
}

}  // namespace vellmorn
