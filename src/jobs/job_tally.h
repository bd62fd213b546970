#pragma once
// What a job counts and collects while it runs, and how it reports progress.

#include "copy/copy_engine.h"
#include "jobs/job_events.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

struct JobTally {
    std::size_t completed = 0;
    std::size_t total_files = 1;
    std::vector<std::string> completed_items;
    std::vector<std::string> skipped_missing;
    LockedFiles locked_files;
};

// completed / total as a percentage, not clamped (skipped files can push it past 100).
double progress_percent(std::size_t completed, std::size_t total);

// Posts the percentage, then the status text when one is given.
void update_progress(JobEvents& events, std::size_t completed, std::size_t total, std::string_view status_text = {});

// The copy engine's progress callback for a job: counts the steps and posts the percentage.
ProgressCallback make_progress_step(JobEvents& events, JobTally& tally);

// A done item, marked " (partial)" when some of its files could not be copied.
inline std::string done_item(const std::string& item, bool partial) { return partial ? item + " (partial)" : item; }

// A counted total of 0 still sizes the bar.
inline std::size_t at_least_one(std::size_t count) { return count == 0 ? 1 : count; }

}  // namespace vellmorn
