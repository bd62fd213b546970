#include "jobs/job_tally.h"

namespace vellmorn {

double progress_percent(std::size_t completed, std::size_t total) {
    if (total == 0) return 0.0;
    return static_cast<double>(completed) / static_cast<double>(total) * 100.0;
}

void update_progress(JobEvents& events, std::size_t completed, std::size_t total, std::string_view status_text) {
    events.set_progress(progress_percent(completed, total));
    if (!status_text.empty()) events.set_status(std::string(status_text));
}

ProgressCallback make_progress_step(JobEvents& events, JobTally& tally) {
    return [&events, &tally](int step) {
        tally.completed += static_cast<std::size_t>(step);
        update_progress(events, tally.completed, tally.total_files);
    };
}

}  // namespace vellmorn
