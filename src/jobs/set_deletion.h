#pragma once
// Deleting backup sets: each set's folder and nothing outside it.

#include "env/copy_control.h"
#include "env/path.h"
#include "jobs/job_events.h"

#include <vector>

namespace vellmorn {

struct DeletionRequest {
    std::vector<Path> sets;
};

// Deletes each set's folder in the frame every job runs in: first its manifest, so that
// what stays of a set is never taken for a whole backup, then everything else from open
// folders, never through a link (a link goes, not what it leads to). A set whose manifest
// cannot be deleted is left whole. What cannot be deleted is listed with why, and the rest
// goes. Before anything is deleted, every folder named must be a folder (not a link) that
// holds a manifest or is named as a set; otherwise the job fails. cancel stops it after the
// entry being deleted. Gives whether the job finished, neither failed nor stopped.
bool run_delete_sets(const DeletionRequest& request, JobEvents& events, const CancelFlag* cancel = nullptr);

}  // namespace vellmorn
