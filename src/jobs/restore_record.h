#pragma once
// What a restore holds its set to: the record of the set's files (copy/recorded_files.h),
// against which every file is checked as it is read, and which says afterwards what the set
// should have held and did not.

#include "copy/recorded_files.h"
#include "env/path.h"
#include "jobs/job_tally.h"

#include <memory>
#include <string>
#include <vector>

namespace vellmorn {

// The record of set, for a restore to check against; null when the set has none or it
// cannot be read, which the final dialog then says (tally's note): its files are restored
// unchecked.
std::unique_ptr<RecordedFiles> record_for_restore(const Path& set, JobTally& tally);

// What a restore's or a check's final dialog says of the files the backup could not copy
// when it was made (its manifest's list), which the set therefore does not hold: the first
// few by name. "" when there are none.
std::string not_copied_note(const std::vector<std::string>& not_copied);

// Fails, as missing from the backup, each file that the record names under prefix (a path
// inside set) and the restore never met: it was restored from there into destination. label
// names the item in the job's stages.
void fail_unmet_files(JobTally& tally, const RecordedFiles& recorded, const Path& set, const Path& prefix,
                      const Path& destination, const std::string& label);

}  // namespace vellmorn
