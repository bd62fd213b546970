#pragma once
// How far a job's copying has come. Every file counts for its size plus a fixed cost, so
// that a large file moves the bar while it copies and many small files still count.

#include "copy/count.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vellmorn {

// What one file costs beyond its bytes: opening, creating, renaming and setting times
// take about as long as copying this many bytes.
inline constexpr std::uint64_t FILE_COST = 128 * 1024;

// done / total as a percentage, not clamped (files that grew can push it past 100); 0
// when total is 0.
double progress_percent(std::uint64_t done, std::uint64_t total);

class WorkProgress {
public:
    using Clock = std::chrono::steady_clock;

    WorkProgress() = default;
    // The counted work; time left is measured from start.
    WorkProgress(const FileCount& total, Clock::time_point start);

    // Bytes of the file being copied.
    void add_bytes(std::uint64_t bytes);
    // A file attempted has ended. A failed one counts for its size all the same (size_of
    // gives it), since its size was counted.
    template <typename SizeOf>
    void end_file(bool copied, const SizeOf& size_of) {
        ++files_done_;
        if (!copied) {
            const std::uint64_t size = size_of();
            if (size > current_file_bytes_) bytes_done_ += size - current_file_bytes_;
        }
        current_file_bytes_ = 0;
    }

    // A file that ended failed is tried again: its end no longer counts, nor its size.
    void retry_file(std::uint64_t size) {
        if (files_done_ > 0) --files_done_;
        bytes_done_ -= std::min(size, bytes_done_);
    }

    double percent() const;
    // Once a little of the work and a little time have passed: the rest at the pace so far.
    std::optional<std::chrono::seconds> time_left(Clock::time_point now) const;
    std::string text(Clock::time_point now) const;

    std::uint64_t files_done() const { return files_done_; }
    std::uint64_t bytes_done() const { return bytes_done_; }

private:
    std::uint64_t work_done() const { return files_done_ * FILE_COST + bytes_done_; }

    FileCount total_;
    std::uint64_t total_work_ = 0;
    Clock::time_point start_;
    std::uint64_t files_done_ = 0;
    std::uint64_t bytes_done_ = 0;
    std::uint64_t current_file_bytes_ = 0;
};

}  // namespace vellmorn
