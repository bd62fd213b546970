#include "jobs/profile_records.h"

#include "backupset/set_layout.h"

namespace vellmorn {

ProfileRecordPlace record_place(const Path& set, const ProfileRecord& record) {
    const Path target = path_from_text(record.profile_path);
    // A record that names no data folder (every set made before names were kept apart, and
    // every profile that kept its name) has its data under the sanitized name of its path.
    const std::string data_folder = record.data_folder ? *record.data_folder : sanitize_profile_folder_name(target);
    return {.name = record.profile_name,
            .target = target,
            .data = set / path_from_text(PROFILES_DIR) / path_from_text(data_folder)};
}

std::string no_account_note(const std::string& name, const Path& data) {
    std::string note = name;
    return note.append(" has no account on this PC, so nothing was restored for it. To restore it onto the ")
        .append("logged-in account, copy its folders from ")
        .append(path_text(data))
        .append(" into that profile; or sign in to ")
        .append(name)
        .append("'s account once, so that Windows makes its profile, and restore again.");
}

}  // namespace vellmorn
