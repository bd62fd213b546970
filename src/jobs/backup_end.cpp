/*
 * Decides whether a backup ends as cancelled, empty or kept, from what the tally holds. A failed
 * removal of an empty set falls through to the kept path, while a failed removal of a stopped one
 * still ends as cancelled.
 */
#include "jobs/backup_end.h"

#include "backupset/manifest.h"
#include "env/errors.h"
#include "env/folder_removal.h"
#include "jobs/job_outcomes.h"

namespace vellmorn {

namespace {

JobOutcome remove_stopped_set(const JobTally& tally, const Path& set) {
    try {
        remove_folder_tree(set);
    } catch (const OsError& error) {
        return cancelled_backup_outcome(
            tally, "The incomplete backup could not be removed completely.\n\n" + std::string(error.what()) +
                       "\n\nIt has no manifest, so it is not listed as a backup. Remove this folder by hand:\n" +
                       path_text(set));
    }
    return cancelled_backup_outcome(tally, "The incomplete backup was removed:\n" + path_text(set));
}

}  // namespace

JobOutcome end_backup(JobTally& tally, JobStep& step, const Path& set, const ManifestOf& manifest_of) {
    // Asked before the empty check, so a run stopped with nothing completed counts as cancelled,
    // not empty.
    if (tally.check_stop()) return remove_stopped_set(tally, set);
    if (tally.completed_items().empty()) {
        step.set("removing the empty backup set");
        tally.post_final_progress();
        JobOutcome outcome = backup_outcome(tally, set);
        try {
            remove_folder_tree(set);
            // Changed only once the removal has succeeded, so the outcome names the folder as
            // removed, not as a backup.
            outcome.backup_set = std::nullopt;
            outcome.removed_set = set;
            return outcome;
        } catch (const OsError& error) {
            // Then it is kept as any other set, with its manifest, and the note says why.
            tally.note("The empty backup could not be removed: " + std::string(error.what()));
        }
    }
    step.set("writing the backup manifest");
    write_manifest(set, manifest_of(tally.failed_sources()));
    tally.post_final_progress();
    // Built afresh: after a failed removal, the outcome made above predates the note.
    return backup_outcome(tally, set);
}

}  // namespace vellmorn
