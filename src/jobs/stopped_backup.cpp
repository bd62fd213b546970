/*
 * Deletes the set a stopped job was writing and words the outcome; a set that resists removal
 * still ends as cancelled, not as an error.
 */
#include "jobs/stopped_backup.h"

#include "env/errors.h"
#include "env/folder_removal.h"

namespace vellmorn {

JobOutcome stopped_backup_outcome(const JobTally& tally, const Path& set) {
    try {
        remove_folder_tree(set);
    } catch (const OsError& error) {
        // Part of the tree may already be gone here.
        return tally.cancelled_backup_outcome(
            "The incomplete backup could not be removed completely.\n\n" + std::string(error.what()) +
            "\n\nIt has no manifest, so it is not listed as a backup. Remove this folder by hand:\n" + path_text(set));
    }
    return tally.cancelled_backup_outcome("The incomplete backup was removed:\n" + path_text(set));
}

}  // namespace vellmorn
