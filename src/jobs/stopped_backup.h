#pragma once
// A backup stopped on request leaves nothing behind: the set it was writing goes.

#include "env/path.h"
#include "jobs/job_frame.h"
#include "jobs/job_tally.h"

namespace vellmorn {

// Removes set, the folder this job made, whole, and gives the outcome that says so (or
// why it could not be removed, and where it stays).
JobOutcome stopped_backup_outcome(const JobTally& tally, const Path& set);

}  // namespace vellmorn
