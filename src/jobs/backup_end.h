#pragma once
// The end every backup shares: a stopped one leaves nothing behind, a finished one writes
// its manifest last.

#include "backupset/json_value.h"
#include "env/path.h"
#include "jobs/job_frame.h"
#include "jobs/job_tally.h"

#include <functional>
#include <string>
#include <vector>

namespace vellmorn {

// The manifest of a finished backup, given the files it could not copy.
using ManifestOf = std::function<JsonValue(std::vector<std::string> failed_sources)>;

// After a stop (met, or asked for now) removes set, the folder this job made, whole, and
// gives the outcome that says so (or why it could not be removed, and where it stays).
// A backup that copied nothing removes its set as well: an empty set would only look like a
// backup. Otherwise writes the manifest into set and gives the outcome that names the set.
JobOutcome end_backup(JobTally& tally, JobStep& step, const Path& set, const ManifestOf& manifest_of);

}  // namespace vellmorn
