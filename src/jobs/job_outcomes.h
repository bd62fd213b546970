#pragma once
// What a job hands to its frame at the end, built from its tally: the summary, and the
// details that list every file that failed, with why, and every missing item. The words
// of the lists come from job_texts.h.

#include "env/path.h"
#include "jobs/job_frame.h"
#include "jobs/job_tally.h"

#include <string>

namespace vellmorn {

// The outcome of a backup lists the source files it could not copy.
JobOutcome backup_outcome(const JobTally& tally, const Path& set);
// The outcome of a restore lists the destination files it could not write.
JobOutcome restore_outcome(const JobTally& tally);

// What a restore says when files were refused (access denied) while Windows Security's
// Controlled folder access is on: that it may be the cause, and how to allow the program.
// Empty otherwise; access_controlled is asked only when something was refused.
std::string controlled_folders_advice(const std::vector<FailedFile>& failures, bool (*access_controlled)());
// A stopped backup's set is gone, and removal_report says so, or why it is not.
JobOutcome cancelled_backup_outcome(const JobTally& tally, const std::string& removal_report);
// A stopped restore says which items it restored, which it stopped in and which it did
// not begin.
JobOutcome cancelled_restore_outcome(const JobTally& tally);

}  // namespace vellmorn
