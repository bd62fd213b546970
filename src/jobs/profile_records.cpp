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

std::string no_account_note(const std::string& name, const Path& data) {
    std::string note = name;
    return note.append(" has no account on this PC, so nothing was restored for it. To restore it onto the ")
        .append("logged-in account, copy its folders from ")
        .append(path_text(data))
        .append(" into that profile; or sign in to ")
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
