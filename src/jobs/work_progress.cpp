/*
 * Turns the files and bytes done into a percentage, a time left and a line of text. Percentage and
 * estimate share one measure, in which a file adds FILE_COST to its bytes.
 */
#include "jobs/work_progress.h"

#include "jobs/progress_text.h"

namespace vellmorn {

namespace {

// Before this, the pace says little: the first files of a job are often not its typical ones.
constexpr auto MIN_TIME_FOR_ESTIMATE = std::chrono::seconds(2);
constexpr double MIN_FRACTION_FOR_ESTIMATE = 0.01;

}  // namespace

double progress_percent(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return 0.0;
    return static_cast<double>(done) / static_cast<double>(total) * 100.0;
}

WorkProgress::WorkProgress(const FileCount& total, Clock::time_point start)
    : total_(total), total_work_(total.files * FILE_COST + total.bytes), start_(start) {}

void WorkProgress::add_bytes(std::uint64_t bytes) {
    bytes_done_ += bytes;
    // Kept apart so that end_file adds just the rest of a failed file: 700 after 300 of 1000
    // bytes.
    current_file_bytes_ += bytes;
}

double WorkProgress::percent() const { return progress_percent(work_done(), total_work_); }

std::optional<std::chrono::seconds> WorkProgress::time_left(Clock::time_point now) const {
    const std::uint64_t done = work_done();
    // Stopping at done >= total also keeps the unsigned subtraction below from wrapping.
    if (now - start_ < MIN_TIME_FOR_ESTIMATE || done >= total_work_) return std::nullopt;
    // Rules out done == 0, by which the rest is divided.
    if (static_cast<double>(done) < MIN_FRACTION_FOR_ESTIMATE * static_cast<double>(total_work_)) return std::nullopt;
    const std::chrono::duration<double> elapsed = now - start_;
    const double rest = static_cast<double>(total_work_ - done) / static_cast<double>(done);
    // A quarter done in 10 s gives a rest of 3, so 30 s; 0.5 rounds to the nearest second.
    return std::chrono::seconds(static_cast<long long>(elapsed.count() * rest + 0.5));
}

std::string WorkProgress::text(Clock::time_point now) const {
    return progress_text(files_done_, total_.files, bytes_done_, total_.bytes, time_left(now));
}

}  // namespace vellmorn
