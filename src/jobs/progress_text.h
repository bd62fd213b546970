#pragma once
// The progress bar's own text: files done of total, size done of total, and the time left
// once it can be estimated: "1,204 of 20,000 files · 1.2 GB of 3.4 GB · about 2 min left".

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vellmorn {

// "20,000": digits grouped by threes.
std::string count_text(std::uint64_t count);

// "512 bytes", "1.2 KB", "15.3 MB", "120 MB", "1.2 GB": in units of 1,024, as Windows
// shows sizes; one decimal below 100 of a unit.
std::string size_text(std::uint64_t bytes);

// "about 45 s left", "about 2 min left", "about 1 h 20 min left".
std::string time_left_text(std::chrono::seconds left);

std::string progress_text(std::uint64_t files_done, std::uint64_t files_total, std::uint64_t bytes_done,
                          std::uint64_t bytes_total, std::optional<std::chrono::seconds> left);

}  // namespace vellmorn
