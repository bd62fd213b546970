#pragma once
// Posts a job's progress: the bar's percentage and its text, when they have moved enough
// to be seen, never for every chunk of a large file.

#include "copy/count.h"
#include "jobs/job_events.h"
#include "jobs/work_progress.h"
#include "env/path_on_demand.h"

#include <cstdint>
#include <string>

namespace vellmorn {

class ProgressPoster {
public:
    explicit ProgressPoster(JobEvents& events) : events_(events) {}

    // Sizes the bar with what counting gives and starts the clock of the time left.
    void start(const FileCount& total) { progress_ = WorkProgress(total, WorkProgress::Clock::now()); }

    void bytes_copied(std::uint64_t bytes);
    // A file attempted has ended; a failed one counts for the size it had (source).
    void file_ended(bool copied, const PathOnDemand& source);
    // A file dealt with outside a copy (a verification reads it), counted as one file of
    // no size: such a job counts its files alone.
    void file_checked();
    // The file at source, which ended failed, is copied again (work_progress.h).
    void file_retried(const Path& source);

    // Posts the progress when forced, when it moved by a tenth of a percent, or now and
    // then for the time left.
    void post(bool force);

    const WorkProgress& progress() const { return progress_; }

private:
    JobEvents& events_;
    WorkProgress progress_;
    long long posted_tenths_ = -1;
    WorkProgress::Clock::time_point posted_at_;
    std::string posted_text_;
};

}  // namespace vellmorn
