/*
 * Builds the path of a profile's Chrome data, and stops a job with a JobError when nothing exists
 * at the path it is given.
 */
#include "jobs/chrome_user_data.h"

#include "env/fs_queries.h"
#include "env/profile_folders.h"
#include "jobs/job_frame.h"

namespace vellmorn {

Path chrome_user_data_folder(const Path& profile) { return profile / path_from_text(CHROME_RELATIVE_PATH); }

void require_chrome_user_data(const Path& folder) {
    if (!path_exists(folder)) throw JobError("Chrome user data folder was not found: " + path_text(folder));
}

}  // namespace vellmorn
