#include "jobs/profile_content.h"

#include "backupset/set_layout.h"
#include "copy/profile_folders.h"
#include "copy/rules.h"
#include "env/environment.h"
#include "env/errors.h"
#include "env/folder_listing.h"
#include "env/fs_queries.h"

namespace vellmorn {

std::vector<Path> get_target_profiles_for_backup(ProfileScope scope, const Path& current_user_profile) {
    if (scope == ProfileScope::all) return get_all_user_profiles();
    return {current_user_profile};
}

std::vector<Path> get_loose_profile_files(const Path& profile_path) {
    std::vector<Path> loose;
    try {
        for (const Path& entry : list_folder(profile_path)) {
            if (is_file(entry) && !should_skip_general_file(entry)) loose.push_back(entry);
        }
    } catch (const OsError&) {
        return {};
    }
    return loose;
}

FileCount count_profile_content_files(const Path& profile_path, const ExcludedFolder& excluded,
                                      const CancelFlag* cancel) {
    FileCount count;
    for (const std::string_view folder : PROFILE_FOLDERS) {
        count += count_files_in_path(profile_path / path_from_text(folder), CopyMode::general, excluded, cancel);
    }
    for (const Path& loose : get_loose_profile_files(profile_path)) count += {.files = 1, .bytes = counted_size(loose)};
    return count;
}

FileCount count_total_profile_backup_files(const std::vector<Path>& profiles, const ExcludedFolder& excluded,
                                           const CancelFlag* cancel) {
    FileCount total;
    for (const Path& profile : profiles) total += count_profile_content_files(profile, excluded, cancel);
    return total;
}

FileCount count_total_profile_restore_files(const Path& backup_set, const CancelFlag* cancel) {
    FileCount total;
    const Path profiles = backup_set / path_from_text(PROFILES_DIR);
    if (path_exists(profiles)) {
        for (const Path& profile : list_folder(profiles)) {
            if (!is_folder(profile)) continue;
            const Path folders = profile / path_from_text(PROFILE_FOLDERS_DIR);
            if (path_exists(folders)) {
                for (const Path& child : list_folder(folders)) {
                    total += count_files_in_path(child, CopyMode::general, std::nullopt, cancel);
                }
            }
            const Path loose = profile / path_from_text(LOOSE_PROFILE_FILES_DIR);
            if (path_exists(loose)) {
                for (const Path& entry : list_folder(loose)) {
                    if (is_file(entry)) total += {.files = 1, .bytes = counted_size(entry)};
                }
            }
        }
    }
    return total;
}

}  // namespace vellmorn
