#include "jobs/profile_records.h"

#include "backupset/set_layout.h"
#include "env/machine_profiles.h"

#include <algorithm>
#include <vector>

namespace vellmorn {

ProfileRecordPlace record_place(const Path& set, const ProfileRecord& record) {
    return {.name = record.profile_name,
            .target = path_from_text(record.profile_path),
            .data = set / profile_data_in_set(record)};
}

std::string no_account_note(const std::string& name, const Path& data, bool only_profile) {
    std::string note = name;
    note.append(" has no account on this PC, so nothing was restored for it. To restore it onto the ");
    // A backup of one profile goes onto the logged-in one when the restore question is told
    // so; the profiles of a backup of every profile only where they are.
    if (only_profile) {
        note.append("logged-in account, restore again and choose the logged-in profile in the restore question");
    } else {
        note.append("logged-in account, copy its folders from ").append(path_text(data)).append(" into that profile");
    }
    return note.append("; or sign in to ")
        .append(name)
        .append("'s account once, so that Windows makes its profile, and restore again.");
}

bool is_profile_of_this_machine(const Path& target, const Path& current_user_profile, const Path& users_root) {
    if (same_place(target, current_user_profile)) return true;
    if (!users_root.empty()) return lies_inside(target, users_root) && !same_place(target, users_root);
    std::vector<Path> profiles;
    try {
        profiles = machine_profiles();
    } catch (const std::exception&) {
        // No list to find it in: nothing but the logged-in profile is written.
        return false;
    }
    return std::any_of(profiles.begin(), profiles.end(),
                       [&](const Path& profile) { return same_place(profile, target); });
}

}  // namespace vellmorn
