#include "jobs/job_questions.h"

#include "backupset/set_listing.h"
#include "env/environment.h"
#include "env/errors.h"
#include "env/file_id.h"
#include "env/known_folders.h"
#include "env/machine_profiles.h"
#include "env/profile_folders.h"
#include "jobs/backup_exclusions.h"
#include "jobs/folder_copies.h"
#include "jobs/restore_record.h"
#include "jobs/profile_records.h"

#include <algorithm>

namespace vellmorn {

namespace {

// "2025-03-07T14:05:09.123456" as "2025-03-07 14:05:09".
std::string readable_time(std::string created) {
    if (const auto fraction = created.find('.'); fraction != std::string::npos) created.erase(fraction);
    std::replace(created.begin(), created.end(), 'T', ' ');
    return created;
}

}  // namespace

std::string backup_line(const Path& set, const std::string& created) {
    std::string line = "Backup: " + path_name(set);
    if (!created.empty()) line += ", made " + readable_time(created);
    // Anyone may write into some backup locations: a set someone else made says so.
    if (const SetMaker maker = set_maker(set); !maker.other_account.empty()) {
        line += " (made by another account: " + maker.other_account + ")";
    }
    return line;
}

bool is_written(const std::string& recorded, const Path& current_user_profile, const Path& users_root) {
    return !runs_elevated() || is_profile_of_this_machine(path_from_text(recorded), current_user_profile, users_root);
}

std::string target_with_places(const std::string& target, const Path& users_root) {
    std::string text = target;
    for (const std::string& line : restore_place_lines(find_known_folders(path_from_text(target)), users_root)) {
        text += "\n    " + line;
    }
    return text;
}

bool is_restored(const RecordedProfile& profile) {
    return profile.readable && is_full_path(path_from_text(profile.path));
}

std::vector<std::string> profile_target_lines(const std::vector<RecordedProfile>& profiles,
                                              const Path& current_user_profile, const Path& users_root) {
    std::vector<std::string> lines;
    bool stopped = false;
    for (const RecordedProfile& profile : profiles) {
        if (stopped) {
            lines.push_back((profile.path.empty() ? profile.name : profile.path) +
                            ": not restored, as the restore stops before it.");
        } else if (!profile.readable) {
            lines.push_back(profile.name +
                            ": not restored, as its record in this backup cannot be read; the restore "
                            "stops there.");
        } else if (!is_restored(profile)) {
            lines.push_back(profile.name + ": not restored, as this backup records no full profile folder for it (\"" +
                            profile.path + "\"); the restore stops there.");
        } else if (!is_written(profile.path, current_user_profile, users_root)) {
            lines.push_back(profile.path + ": not restored, as it is not a profile folder of this PC.");
        } else {
            lines.push_back(target_with_places(profile.path, users_root));
        }
        stopped = stopped || !is_restored(profile);
    }
    return lines;
}

std::string restore_lines(const Path& set, const std::string& created, const std::vector<std::string>& targets,
                          const std::vector<std::string>& not_copied) {
    std::string lines = backup_line(set, created) + "\nRestore to:";
    if (targets.empty()) lines += " no profile is recorded in this backup.";
    for (const std::string& target : targets) lines.append("\n").append(target);
    if (const std::string note = not_copied_note(not_copied); !note.empty()) lines.append("\n\n").append(note);
    return lines;
}


std::vector<Path> profiles_backed_up(ProfileScope scope, const Path& current_user_profile, const Path& users_root) {
    if (scope != ProfileScope::all) return {current_user_profile};
    try {
        return get_all_user_profiles(users_root);
    } catch (const OsError&) {
        return {};
    } catch (const UnknownUsersRootError&) {
        return {};
    }
}

std::string left_out_of_backup(const Path& backup_root, const std::vector<Path>& profiles) {
    if (profiles.empty()) return "";
    std::vector<KnownFolders> folders;
    for (const Path& profile : profiles) folders.push_back(find_known_folders(profile));
    return left_out_note(backup_exclusions(backup_root, std::nullopt), folders);
}

bool is_logged_in_profile(const std::string& recorded, const Path& current) {
    if (recorded == path_text(current)) return true;
    const auto recorded_id = file_id(path_from_text(recorded));
    return recorded_id && recorded_id == file_id(current);
}

std::string left_out_by_choice_line(const ItemChoice& items) {
    std::string names;
    for (const std::string_view folder : PROFILE_FOLDERS) {
        if (!items.takes(folder)) names.append(names.empty() ? "" : ", ").append(folder);
    }
    if (!items.loose_files) names.append(names.empty() ? "" : ", ").append("loose files");
    return names.empty() ? "" : "Left out (your choice): " + names + ".";
}

}  // namespace vellmorn
