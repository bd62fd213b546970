#include "backupset/constants.h"
#include "backupset/manifest.h"
#include "backupset/set_layout.h"
#include "env/environment.h"
#include "env/fs_queries.h"
#include "env/platform.h"
#include "jobs/job_frame.h"
#include "jobs/job_tally.h"
#include "jobs/jobs.h"
#include "jobs/profile_content.h"
#include "jobs/summary.h"

namespace vellmorn {

namespace {

JobOutcome backup_profiles(const ProfileBackupRequest& request, JobEvents& events, JobStep& step) {
    step.set("creating the backup location");
    ensure_folder(request.backup_root);

    step.set("creating the backup set folder");
    const std::string_view prefix = request.scope == "all" ? ALL_PROFILES_BACKUP_PREFIX : PROFILE_BACKUP_PREFIX;
    const Path set = create_backup_set(request.backup_root, prefix, local_now());
    // The set may lie inside a folder being backed up; no walk may enter it.
    const ExcludedFolder excluded = platform::file_id(set);

    step.set("finding the profiles to back up");
    const std::vector<Path> profiles = get_target_profiles_for_backup(request.scope, request.current_user_profile);
    const Path profiles_dir = set / path_from_text(PROFILES_DIR);
    ensure_folder(profiles_dir);

    step.set("counting the files to copy");
    JobTally tally;
    tally.total_files = count_total_profile_backup_files(profiles, excluded);
    const ProgressCallback progress_step = make_progress_step(events, tally);
    ProfileManifest manifest{.profile_scope = request.scope, .created = local_now(), .source_profiles = {},
                             .locked_files = {}};

    for (const Path& profile : profiles) {
        const std::string label = path_name(profile);
        step.set("backing up profile " + label);
        update_progress(events, tally.completed, tally.total_files, "Scanning profile: " + label + "...");

        const Path data = profiles_dir / path_from_text(sanitize_profile_folder_name(profile));
        const Path folders_dir = data / path_from_text(PROFILE_FOLDERS_DIR);
        const Path loose_dir = data / path_from_text(LOOSE_PROFILE_FILES_DIR);
        ensure_folder(folders_dir);
        ensure_folder(loose_dir);

        ProfileRecord record{.profile_name = label, .profile_path = path_text(profile),
                             .included_profile_folders = {}, .included_loose_files = {}};
        bool has_content = false;

        for (const std::string_view folder_name : PROFILE_FOLDERS) {
            const std::string folder(folder_name);
            const Path source = profile / path_from_text(folder);
            if (!path_exists(source)) {
                tally.skipped_missing.push_back(label + ":" + folder);
                continue;
            }
            step.set("backing up " + label + " - " + folder);
            update_progress(events, tally.completed, tally.total_files, "Backing up " + label + " - " + folder + "...");
            const auto copied = safe_copy_item(source, folders_dir / path_from_text(folder), progress_step,
                                               &tally.locked_files, CopyMode::general, excluded);
            record.included_profile_folders.push_back(folder);
            has_content = true;
            tally.completed_items.push_back(done_item(label + ":" + folder, copied == false));
        }

        const std::vector<Path> loose_files = get_loose_profile_files(profile);
        if (loose_files.empty()) {
            tally.skipped_missing.push_back(label + ":Loose Files");
        } else {
            bool partial = false;
            for (const Path& file : loose_files) {
                const std::string name = path_name(file);
                step.set("backing up " + label + " - " + name);
                update_progress(events, tally.completed, tally.total_files, "Backing up " + label + " - " + name + "...");
                const auto copied = safe_copy_item(file, loose_dir / file.filename(), progress_step,
                                                   &tally.locked_files, CopyMode::general, excluded);
                record.included_loose_files.push_back(name);
                has_content = true;
                partial = partial || copied == false;
            }
            tally.completed_items.push_back(done_item(label + ":Loose Files", partial));
        }

        if (!has_content) tally.skipped_missing.push_back(label + ":No Included Content");
        manifest.source_profiles.push_back(std::move(record));
    }

    step.set("writing the backup manifest");
    manifest.locked_files = tally.locked_files;
    write_manifest(set, manifest_json(manifest));
    return {format_summary(tally.completed_items, tally.skipped_missing, tally.locked_files), set};
}

}  // namespace

bool run_backup_profile(const ProfileBackupRequest& request, JobEvents& events) {
    return run_job_frame(PROFILE_BACKUP_TEXTS, events,
                         [&](JobStep& step) { return backup_profiles(request, events, step); });
}

}  // namespace vellmorn
