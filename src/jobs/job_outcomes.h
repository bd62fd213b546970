#pragma once
// What a job hands to its frame at the end, built from its tally: the summary, and the
// details that list every file that failed, with why, and every missing item.

#include "env/path.h"
#include "jobs/job_frame.h"
#include "jobs/job_tally.h"

#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

// Which end of a failed file a job names: the file a backup read, the file a restore wrote.
enum class FailedEnd { source, destination };

// The failed files grouped by why they failed, each group a listing of "path" lines
// headed by its reason: "Could not be copied: access denied (300):".
std::vector<std::string> failure_listings(std::string_view title, const std::vector<FailedFile>& failures,
                                          FailedEnd end);

// "Restored: a, b" with "None" for no item.
std::string item_line(std::string_view title, const std::vector<std::string>& items);

// A backup lists the source files it could not copy.
JobOutcome backup_outcome(const JobTally& tally, const Path& set);
// A restore lists the destination files it could not write.
JobOutcome restore_outcome(const JobTally& tally);
// A stopped backup's set is gone: removal_report says so, or why it is not.
JobOutcome cancelled_backup_outcome(const JobTally& tally, const std::string& removal_report);
// A stopped restore says which items it restored, which it stopped in and which it did
// not begin.
JobOutcome cancelled_restore_outcome(const JobTally& tally);

}  // namespace vellmorn
