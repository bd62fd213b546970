/*
 * Runs the two Chrome-only jobs, each as a body handed to run_job_frame together with its texts.
 * Both check their source, count the files through a JobTally, copy the Chrome folder with
 * tally.copy_item and build the outcome from that same tally. The backup makes its set before it
 * counts and hands over the manifest at the end; the restore reads the set's manifest before it
 * copies. Problems that stop a job are thrown as JobError, lesser ones become notes or warnings on
 * the tally.
 */
#include "backupset/manifest.h"
#include "backupset/manifest_reader.h"
#include "backupset/set_layout.h"
#include "copy/set_linking.h"
#include "env/environment.h"
#include "env/fs_queries.h"
#include "jobs/backup_end.h"
#include "jobs/backup_exclusions.h"
#include "jobs/backup_log.h"
#include "jobs/chrome_counts.h"
#include "jobs/chrome_restore_checks.h"
#include "jobs/chrome_user_data.h"
#include "jobs/job_frame.h"
#include "jobs/job_outcomes.h"
#include "jobs/job_tally.h"
#include "jobs/job_texts.h"
#include "jobs/jobs.h"
#include "jobs/previous_set.h"
#include "jobs/restore_record.h"
#include "env/profile_folders.h"
#include "jobs/profile_place.h"

namespace vellmorn {

namespace {

template <std::size_t N>
std::vector<std::string> texts_of(const std::array<std::string_view, N>& table) {
    // The strings are built from the views, so the manifest owns its lists.
    return {table.begin(), table.end()};
}

JobOutcome backup_chrome(const ChromeBackupRequest& request, JobEvents& events, JobStep& step,
                         const CancelFlag* cancel) {
    // The backup reads the logged-in profile, reached from the system's users root.
    const CopyPlace source =
        profile_place({}, request.current_user_profile).inside(path_from_text(CHROME_RELATIVE_PATH));
    // Comes before anything is created, so a profile without Chrome data leaves no empty set
    // behind.
    require_chrome_user_data(source.path());

    step.set("creating the backup set folder");
    ensure_folder(request.backup_root);
    const Path set = create_backup_set(request.backup_root, CHROME_BACKUP_PREFIX, local_now());
    ensure_folder(set / path_from_text(CHROME_USER_DATA_DIR));
    // Needs the new set's path, so it follows its creation. The count and the copy are given the
    // same exclusions; if they differed, the progress total would not match the files copied.
    const Exclusions excluded = backup_exclusions(request.backup_root, set).exclusions;

    step.set("finding the previous backup");
    std::optional<PreviousSet> previous;
    // Without link_unchanged, previous stays empty and SetLinking gets no earlier set, which makes
    // this a full backup.
    if (request.link_unchanged) {
        previous = find_previous_set(request.backup_root, SetKind::chrome, {path_text(request.current_user_profile)});
    }

    step.set("counting the files to copy");
    JobTally tally(events, step, cancel);
    std::size_t counted = 0;
    // The number of files is also kept in counted, because SetLinking needs it below.
    tally.count([&] {
        const FileCount count = count_total_chrome_backup_files(request.current_user_profile, excluded, cancel);
        counted = count.files;
        return count;
    });
    // After the count, which bounds how much of the previous record is worth reading.
    SetLinking linking(set, previous ? std::optional(previous->folder) : std::nullopt, counted);
    if (previous) tally.linking_from(previous->time);
    // An unreadable record of the previous set is only noted; the backup goes on.
    if (const auto& unreadable = linking.previous_unreadable()) tally.note(previous_record_note(*unreadable));
    // locked_files stays empty until the copy has shown which sources failed; the exclusion tables
    // record which names this backup left out.
    ChromeManifest manifest{.created = local_now(),
                            .user_profile = path_text(request.current_user_profile),
                            .locked_files = {},
                            .chrome_excluded_dir_names = texts_of(CHROME_EXCLUDED_DIR_NAMES),
                            .chrome_excluded_file_names = texts_of(CHROME_EXCLUDED_FILE_NAMES),
                            .chrome_excluded_file_extensions = texts_of(CHROME_EXCLUDED_FILE_EXTENSIONS)};

    tally.copy_item("Chrome", doing("Backing up", "Chrome profile data"), source,
                    set_place(set, path_from_text(CHROME_USER_DATA_DIR)),
                    {.mode = CopyMode::chrome, .excluded = excluded, .linking = &linking, .into_unfinished_set = true});
    // Asked after the copy, since files are linked while it runs.
    if (const auto why = linking.refusal()) tally.note(links_refused_note(request.backup_root, *why));
    for (const std::string& note : linking_notes(linking, tally.numbers().copied_damaged_in_previous)) tally.note(note);
    // end_backup receives the manifest as a function, because its text depends on the failed
    // sources, known only at the end. The linking is finished before the text is made.
    JobOutcome outcome = end_backup(tally, step, set, [&](std::vector<std::string> failed_sources) {
        linking.finish();
        manifest.locked_files = std::move(failed_sources);
        return manifest_json(manifest);
    });
    // The advice is about the passwords in the backup, so it is left out when the job was
    // cancelled or its set removed.
    if (!outcome.cancelled && !outcome.removed_set) outcome.advice.emplace_back(CHROME_SECRETS_AT_BACKUP);
    return outcome;
}

JobOutcome restore_chrome(const ChromeRestoreRequest& request, JobEvents& events, JobStep& step,
                          const CancelFlag* cancel) {
    const CopyPlace data = set_place(request.backup_set, path_from_text(CHROME_USER_DATA_DIR));
    // Fails before the tally starts and before anything is written to the profile.
    if (!path_exists(data.path())) throw JobError("Chrome backup data was not found in the selected backup.");

    step.set("counting the files to restore");
    JobTally tally(events, step, cancel);
    tally.count([&] { return count_total_chrome_restore_files(request.backup_set, cancel); });
    // The note is said whatever the copy does, because the passwords and cookies it restores
    // are unreadable here.
    const ReadManifest manifest = read_manifest(request.backup_set);
    const std::string moved = chrome_moved_note(manifest.user_profile.value, request.current_user_profile);
    if (!moved.empty()) tally.warn(moved);
    if (const std::string note = not_copied_note(manifest.not_copied); !note.empty()) tally.warn(note);

    // The restore writes into the logged-in user's Chrome folder, whoever made the backup,
    // reached as a backup reaches it.
    const CopyPlace destination =
        profile_place({}, request.current_user_profile).inside(path_from_text(CHROME_RELATIVE_PATH));
    // Owned here until the end of the job: the copy gets only a raw pointer, and fail_unmet_files
    // reads the record afterwards. It may be null, and then that check is left out.
    const std::unique_ptr<RecordedFiles> recorded = record_for_restore(request.backup_set, tally);
    // Files that are newer in the profile are kept unless the request asks to replace them.
    tally.copy_item("Chrome", doing("Restoring", "Chrome profile data"), data, destination,
                    {.mode = CopyMode::chrome,
                     .links = LinkRule::fail,
                     .recorded = recorded.get(),
                     .newer = request.replace_newer ? NewerDestination::replaced : NewerDestination::kept});
    // Must come before fail_unmet_files: a stopped copy has not reached every recorded file, and
    // those left over would be reported as failures.
    if (tally.stopped()) return cancelled_restore_outcome(tally);
    if (recorded) fail_unmet_files(tally, *recorded, request.backup_set, data.below, destination.path(), "Chrome");
    tally.post_final_progress();
    JobOutcome outcome = restore_outcome(tally);
    outcome.restored_to = {destination.path()};
    return outcome;
}

}  // namespace

bool run_backup_chrome_only(const ChromeBackupRequest& request, JobEvents& events, const CancelFlag* cancel) {
    // The frame and the job body both get logged instead of events; anything sent to events
    // directly would bypass it. The restore below has no such wrapper.
    LoggedEvents logged(events, request.backup_root, "Chrome backup of " + path_name(request.current_user_profile));
    return run_job_frame(CHROME_BACKUP_TEXTS, logged,
                         [&](JobStep& step) { return backup_chrome(request, logged, step, cancel); });
}

bool run_restore_chrome_only(const ChromeRestoreRequest& request, JobEvents& events, const CancelFlag* cancel) {
    return run_job_frame(CHROME_RESTORE_TEXTS, events,
                         [&](JobStep& step) { return restore_chrome(request, events, step, cancel); });
}

}  // namespace vellmorn
