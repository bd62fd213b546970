#pragma once
// Verify Backup: every file of a set read in full and compared by content with the same
// file where it was taken from, under the rules the backup followed. Writes nothing.

#include "copy/tree_comparison.h"
#include "env/path.h"
#include "jobs/job_events.h"

namespace vellmorn {

struct VerifyRequest {
    Path backup_set;
    // A Chrome-only set is compared with this profile's Chrome data; a profile set with the
    // profiles it records.
    Path current_user_profile;
    Path users_root = {};  // as a backup takes it
};

// Whether the set holds every file that the backup rules take from the profile as it is
// now, with the same content, and every one of them could be read.
bool covers_profile(const Comparison& comparison);

// Runs the job in the frame every job runs in; result receives what it found. Gives
// whether the job finished (whatever it found) rather than failed.
bool run_verify_backup(const VerifyRequest& request, JobEvents& events, Comparison& result);

}  // namespace vellmorn
