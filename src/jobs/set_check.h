#pragma once
// Check Backup: every file of a set read and compared with the checksum its record keeps,
// without the profile it was taken from. Writes nothing.

#include "env/copy_control.h"
#include "env/path.h"
#include "jobs/job_events.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellmorn {

struct SetCheck {
    std::uint64_t files_checked = 0;  // read whole and found as recorded
    std::uint64_t bytes_checked = 0;
    // Paths inside the set: files whose bytes no longer have their checksum (or, in a set
    // made before checksums, their size); files and folders the record or the manifest
    // names that the set lacks; files in the set that the record does not name; and what
    // could not be read, with why.
    std::vector<std::string> damaged;
    std::vector<std::string> missing;
    std::vector<std::string> unknown;
    std::vector<std::string> unreadable;
    // The set was made before checksums: its files were checked for their presence and size.
    bool without_checksums = false;
    // What is wrong with the set as a whole: no manifest, no record, a damaged record.
    std::vector<std::string> problems;
    // The files its backup could not copy when it was made, as its manifest lists them: the
    // set never held them, which a check says but does not count as damage.
    std::vector<std::string> not_copied;

    bool whole() const {
        return damaged.empty() && missing.empty() && unknown.empty() && unreadable.empty() && problems.empty();
    }
};

// Runs the check of the set in the frame every job runs in; result receives what it found.
// Gives whether the job ran to its end (whatever it found), rather than failed or stopped.
bool run_check_backup(const Path& set, JobEvents& events, SetCheck& result, const CancelFlag* cancel = nullptr);

}  // namespace vellmorn
