#include "jobs/chrome_counts.h"

#include "backupset/set_layout.h"
#include "copy/count.h"
#include "copy/profile_folders.h"
#include "jobs/job_tally.h"

namespace vellmorn {

std::size_t count_total_chrome_backup_files(const Path& current_user_profile, const ExcludedFolder& excluded) {
    return at_least_one(
        count_files_in_path(current_user_profile / path_from_text(CHROME_RELATIVE_PATH), CopyMode::chrome, excluded));
}

std::size_t count_total_chrome_restore_files(const Path& backup_set) {
    return at_least_one(count_files_in_path(backup_set / path_from_text(CHROME_USER_DATA_DIR), CopyMode::chrome));
}

}  // namespace vellmorn
