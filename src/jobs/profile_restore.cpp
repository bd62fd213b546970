#include "backupset/constants.h"
#include "backupset/manifest.h"
#include "backupset/set_layout.h"
#include "env/folder_listing.h"
#include "env/fs_queries.h"
#include "jobs/job_frame.h"
#include "jobs/job_tally.h"
#include "jobs/jobs.h"
#include "jobs/profile_content.h"
#include "jobs/summary.h"

namespace vellmorn {

namespace {

// The profile records as the manifest gives them. An absent member or an empty array,
// object or text means no records; any other non-array value is a broken manifest.
const JsonArray& profile_records(const JsonValue& manifest) {
    static const JsonArray none;
    const JsonValue* records = manifest.find("source_profiles");
    if (records == nullptr) return none;
    if (records->is_array()) return records->as_array();
    if ((records->is_object() && records->as_object().empty()) || (records->is_string() && records->as_string().empty())) {
        return none;
    }
    throw ManifestFieldError("The backup manifest's \"source_profiles\" is not a list of profiles.");
}

JobOutcome restore_profiles(const ProfileRestoreRequest& request, JobEvents& events, JobStep& step) {
    const Path& set = request.backup_set;
    step.set("counting the files to restore");
    JobTally tally;
    tally.total_files = count_total_profile_restore_files(set);
    const ProgressCallback progress_step = make_progress_step(events, tally);

    step.set("reading the backup manifest");
    const JsonValue manifest = read_manifest(set);
    const JsonArray& records = profile_records(manifest);

    for (const JsonValue& record : records) {
        if (!record.is_object()) throw ManifestFieldError("A profile entry of the backup manifest is not an object.");
        const std::string name = manifest_text(record, "profile_name", "UnknownProfile");
        const Path target = path_from_text(manifest_text(record, "profile_path", ""));
        const Path data = set / path_from_text(PROFILES_DIR) / path_from_text(sanitize_profile_folder_name(target));
        const Path folders_dir = data / path_from_text(PROFILE_FOLDERS_DIR);

        for (const std::string_view folder_name : PROFILE_FOLDERS) {
            const std::string folder(folder_name);
            const Path source = folders_dir / path_from_text(folder);
            if (!path_exists(source)) {
                tally.skipped_missing.push_back(name + ":" + folder);
                continue;
            }
            step.set("restoring " + name + " - " + folder);
            update_progress(events, tally.completed, tally.total_files, "Restoring " + name + " - " + folder + "...");
            const auto copied = safe_copy_item(source, target / path_from_text(folder), progress_step,
                                               &tally.locked_files, CopyMode::general);
            tally.completed_items.push_back(done_item(name + ":" + folder, copied == false));
        }

        const Path loose_dir = data / path_from_text(LOOSE_PROFILE_FILES_DIR);
        const std::vector<Path> loose = path_exists(loose_dir) ? list_folder(loose_dir) : std::vector<Path>{};
        if (loose.empty()) {
            tally.skipped_missing.push_back(name + ":Loose Files");
            continue;
        }
        bool partial = false;
        for (const Path& entry : loose) {
            if (!is_file(entry)) continue;
            const std::string file_name = path_name(entry);
            step.set("restoring " + name + " - " + file_name);
            update_progress(events, tally.completed, tally.total_files, "Restoring " + name + " - " + file_name + "...");
            const auto copied = safe_copy_item(entry, target / entry.filename(), progress_step, &tally.locked_files,
                                               CopyMode::general);
            partial = partial || copied == false;
        }
        tally.completed_items.push_back(done_item(name + ":Loose Files", partial));
    }
    return {format_summary(tally.completed_items, tally.skipped_missing, tally.locked_files), std::nullopt};
}

}  // namespace

bool run_restore_profile(const ProfileRestoreRequest& request, JobEvents& events) {
    return run_job_frame(PROFILE_RESTORE_TEXTS, events,
                         [&](JobStep& step) { return restore_profiles(request, events, step); });
}

}  // namespace vellmorn
