/*
 * Adds copied bytes and ended files to a job's running totals, and passes percentage and text on
 * to its events only when a visible change or enough time calls for it.
 */
#include "jobs/progress_poster.h"

namespace vellmorn {

void ProgressPoster::bytes_copied(std::uint64_t bytes) {
    progress_.add_bytes(bytes);
    post(false);
}

void ProgressPoster::file_ended(bool copied, const PathOnDemand& source) {
    progress_.end_file(copied, [&] { return counted_size(source.path()); });
    post(false);
}

// Posts nothing itself: the corrected totals show with the next post.
void ProgressPoster::file_retried(const Path& source) { progress_.retry_file(counted_size(source)); }

void ProgressPoster::file_checked() {
    progress_.end_file(true, [] { return std::uint64_t{0}; });
    post(false);
}

void ProgressPoster::post(bool force) {
    // Often enough for the time left to count down; far less often than chunks arrive.
    constexpr auto REFRESH = std::chrono::seconds(1);
    const double percent = progress_.percent();
    // Cut to whole tenths: 41.27 and 41.29 percent both give 412, so the second is held back until
    // REFRESH has passed.
    const auto tenths = static_cast<long long>(percent * 10.0);
    const auto now = WorkProgress::Clock::now();
    if (!force && tenths == posted_tenths_ && now - posted_at_ < REFRESH) return;
    posted_tenths_ = tenths;
    posted_at_ = now;
    events_.set_progress(percent);
    std::string text = progress_.text(now);
    if (text == posted_text_) return;
    events_.set_progress_text(text);
    posted_text_ = std::move(text);
}

}  // namespace vellmorn
