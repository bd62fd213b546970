/*
 * Counts the files of a Chrome backup or restore in the folder the job reads, under the same
 * CopyMode::chrome the copy uses, so that both go by the same rules.
 */
#include "jobs/chrome_counts.h"

#include "backupset/set_layout.h"
#include "env/profile_folders.h"

namespace vellmorn {

FileCount count_total_chrome_backup_files(const Path& current_user_profile, const Exclusions& excluded,
                                          const CancelFlag* cancel) {
    return count_files_in_path(current_user_profile / path_from_text(CHROME_RELATIVE_PATH), CopyMode::chrome, excluded,
                               cancel);
}

FileCount count_total_chrome_restore_files(const Path& backup_set, const CancelFlag* cancel) {
    // No exclusions, as restore_chrome gives its copy none either.
    return count_files_in_path(backup_set / path_from_text(CHROME_USER_DATA_DIR), CopyMode::chrome, {},
                               cancel);
}

}  // namespace vellmorn
