#include "backupset/manifest.h"
#include "backupset/set_layout.h"
#include "env/folder_listing.h"
#include "env/fs_queries.h"
#include "jobs/job_frame.h"
#include "jobs/job_tally.h"
#include "jobs/jobs.h"
#include "jobs/profile_content.h"
#include "jobs/profile_items.h"

namespace vellmorn {

namespace {

// The profile records as the manifest gives them. An absent member or an empty array,
// object or text means no records; any other non-array value is a broken manifest.
const JsonArray& profile_records(const JsonValue& manifest) {
    static const JsonArray none;
    const JsonValue* records = manifest.find("source_profiles");
    if (records == nullptr) return none;
    if (records->is_array()) return records->as_array();
    if ((records->is_object() && records->as_object().empty()) ||
        (records->is_string() && records->as_string().empty())) {
        return none;
    }
    throw ManifestFieldError("The backup manifest's \"source_profiles\" is not a list of profiles.");
}

// The folder under Profiles that holds a record's data: the one the record names, or for a
// record that names none (every set made before names were kept apart, and every profile
// that kept its name) the sanitized name of its path.
std::string record_data_folder(const JsonValue& record, const Path& target) {
    if (record.find("data_folder") == nullptr) return sanitize_profile_folder_name(target);
    std::string name = manifest_text(record, "data_folder", "");
    if (!is_plain_folder_name(name)) {
        throw ManifestFieldError("The backup manifest's \"data_folder\" is not a folder name: " + name);
    }
    return name;
}

JobOutcome restore_profiles(const ProfileRestoreRequest& request, JobEvents& events, JobStep& step,
                            const CancelFlag* cancel) {
    const Path& set = request.backup_set;
    step.set("counting the files to restore");
    JobTally tally(events, step, cancel);
    tally.count([&] { return count_total_profile_restore_files(set, cancel); });

    step.set("reading the backup manifest");
    const JsonValue manifest = read_manifest(set);

    for (const JsonValue& record : profile_records(manifest)) {
        if (!record.is_object()) throw ManifestFieldError("A profile entry of the backup manifest is not an object.");
        const std::string name = manifest_text(record, "profile_name", "UnknownProfile");
        const Path target = path_from_text(manifest_text(record, "profile_path", ""));
        const Path data = set / path_from_text(PROFILES_DIR) / path_from_text(record_data_folder(record, target));

        const ProfileItemsCopy copy{.label = name,
                                    .verb = "Restoring",
                                    .folders_from = data / path_from_text(PROFILE_FOLDERS_DIR),
                                    .folders_to = target};
        copy_profile_folders(tally, copy);
        const Path loose_dir = data / path_from_text(LOOSE_PROFILE_FILES_DIR);
        copy_loose_files(tally, copy, path_exists(loose_dir) ? list_folder(loose_dir) : std::vector<Path>{}, target);
    }
    // After a stop the loop above only named the items it did not begin.
    if (tally.stopped()) return tally.cancelled_restore_outcome();
    return tally.restore_outcome();
}

}  // namespace

bool run_restore_profile(const ProfileRestoreRequest& request, JobEvents& events, const CancelFlag* cancel) {
    return run_job_frame(PROFILE_RESTORE_TEXTS, events,
                         [&](JobStep& step) { return restore_profiles(request, events, step, cancel); });
}

}  // namespace vellmorn
