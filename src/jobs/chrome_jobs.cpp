#include "backupset/constants.h"
#include "backupset/manifest.h"
#include "backupset/set_layout.h"
#include "env/environment.h"
#include "env/fs_queries.h"
#include "env/platform.h"
#include "jobs/chrome_counts.h"
#include "jobs/job_frame.h"
#include "jobs/job_tally.h"
#include "jobs/jobs.h"
#include "jobs/summary.h"

namespace vellmorn {

std::size_t count_total_chrome_backup_files(const Path& current_user_profile, const ExcludedFolder& excluded) {
    return at_least_one(
        count_files_in_path(current_user_profile / path_from_text(CHROME_RELATIVE_PATH), CopyMode::chrome, excluded));
}

std::size_t count_total_chrome_restore_files(const Path& backup_set) {
    return at_least_one(count_files_in_path(backup_set / path_from_text(CHROME_USER_DATA_DIR), CopyMode::chrome));
}

namespace {

JobOutcome backup_chrome(const ChromeBackupRequest& request, JobEvents& events, JobStep& step) {
    const Path source = request.current_user_profile / path_from_text(CHROME_RELATIVE_PATH);
    if (!path_exists(source)) throw JobError("Chrome user data folder was not found.");

    step.set("creating the backup set folder");
    ensure_folder(request.backup_root);
    const Path set = create_backup_set(request.backup_root, CHROME_BACKUP_PREFIX, local_now());
    const Path data = set / path_from_text(CHROME_USER_DATA_DIR);
    ensure_folder(data);
    const ExcludedFolder excluded = platform::file_id(set);

    step.set("counting the files to copy");
    JobTally tally;
    tally.total_files = count_total_chrome_backup_files(request.current_user_profile, excluded);
    const ProgressCallback progress_step = make_progress_step(events, tally);
    ChromeManifest manifest{.created = local_now(), .user_profile = path_text(request.current_user_profile),
                            .locked_files = {}};

    step.set("copying Chrome's user data");
    update_progress(events, tally.completed, tally.total_files, "Backing up Chrome profile data...");
    const auto copied = safe_copy_item(source, data, progress_step, &tally.locked_files, CopyMode::chrome, excluded);
    tally.completed_items.push_back(done_item("Chrome", copied == false));

    step.set("writing the backup manifest");
    manifest.locked_files = tally.locked_files;
    write_manifest(set, manifest_json(manifest));
    return {format_summary(tally.completed_items, tally.skipped_missing, tally.locked_files), set};
}

JobOutcome restore_chrome(const ChromeRestoreRequest& request, JobEvents& events, JobStep& step) {
    const Path data = request.backup_set / path_from_text(CHROME_USER_DATA_DIR);
    if (!path_exists(data)) throw JobError("Chrome backup data was not found in the selected backup.");

    step.set("counting the files to restore");
    JobTally tally;
    tally.total_files = count_total_chrome_restore_files(request.backup_set);
    const ProgressCallback progress_step = make_progress_step(events, tally);

    // The logged-in user's Chrome folder, whoever made the backup.
    const Path destination = request.current_user_profile / path_from_text(CHROME_RELATIVE_PATH);
    step.set("restoring Chrome's user data");
    update_progress(events, tally.completed, tally.total_files, "Restoring Chrome profile data...");
    const auto copied = safe_copy_item(data, destination, progress_step, &tally.locked_files, CopyMode::chrome);
    tally.completed_items.push_back(done_item("Chrome", copied == false));
    return {format_summary(tally.completed_items, tally.skipped_missing, tally.locked_files), std::nullopt};
}

}  // namespace

bool run_backup_chrome_only(const ChromeBackupRequest& request, JobEvents& events) {
    return run_job_frame(CHROME_BACKUP_TEXTS, events,
                         [&](JobStep& step) { return backup_chrome(request, events, step); });
}

bool run_restore_chrome_only(const ChromeRestoreRequest& request, JobEvents& events) {
    return run_job_frame(CHROME_RESTORE_TEXTS, events,
                         [&](JobStep& step) { return restore_chrome(request, events, step); });
}

}  // namespace vellmorn
