#include "jobs/backup_exclusions.h"

#include "jobs/backup_log.h"

#include "backupset/set_layout.h"
#include "env/environment.h"
#include "env/file_id.h"
#include "env/folder_chain.h"
#include "env/folder_listing.h"
#include "env/fs_queries.h"

#include <algorithm>

namespace vellmorn {

namespace {

bool is_backup_set(const Path& folder) {
    return is_set_folder_name(path_name(folder)) || path_exists(folder / path_from_text(MANIFEST_NAME));
}

// Asked only of the folders the walk meets in the backup location itself.
bool is_set_in(const platform::FolderChain& location, const Path& name) {
    return is_backup_set(location.path() / name);
}

// Whether place lies inside a folder that the backup of these profiles walks.
bool taken_by_backup(const Path& place, const std::vector<KnownFolders>& profiles) {
    return std::any_of(profiles.begin(), profiles.end(), [&](const KnownFolders& profile) {
        return std::any_of(profile.folders.begin(), profile.folders.end(), [&](const KnownFolder& folder) {
            if (folder.in_onedrive) return false;
            // A folder whose settings are not the profile user's is taken from its usual place.
            const Path taken = folder.disowned ? profile.profile / path_from_text(folder.name) : folder.place;
            return lies_inside(place, taken);
        });
    });
}

// Whether the file is one of the loose files a backup of these profiles takes.
bool loose_in_profile(const Path& file, const std::vector<KnownFolders>& profiles) {
    return std::any_of(profiles.begin(), profiles.end(),
                       [&](const KnownFolders& profile) { return same_place(file.parent_path(), profile.profile); });
}

}  // namespace

BackupExclusions backup_exclusions(const Path& backup_location, const std::optional<Path>& set_being_written) {
    BackupExclusions excluded{.exclusions = {}, .location = backup_location, .sets = {}, .program = std::nullopt};
    if (set_being_written) excluded.exclusions = Exclusions::folder(*set_being_written);
    // A backup started beside this one makes its set after this list is made.
    excluded.exclusions.sets_location = file_id(backup_location);
    // The log the backups keep there is theirs, not the profile's.
    if (excluded.exclusions.sets_location) {
        excluded.exclusions.files.emplace_back(*excluded.exclusions.sets_location, path_from_text(BACKUP_LOG_NAME));
    }
    excluded.exclusions.is_set = is_set_in;
    // Unknown (FileId{}) matches no set.
    const FileId written_id = set_being_written ? file_id(*set_being_written).value_or(FileId{}) : FileId{};
    if (is_folder(backup_location)) {
        for (const Path& entry : list_folder(backup_location)) {
            if (!is_folder(entry) || !is_backup_set(entry)) continue;
            const auto id = file_id(entry);
            if (!id || *id == written_id) continue;
            excluded.exclusions.folders.push_back(*id);
            excluded.sets.push_back(entry);
        }
    }
    const Path program = get_app_path();
    if (const auto folder = file_id(program.parent_path())) {
        excluded.exclusions.files.emplace_back(*folder, program.filename());
        excluded.program = program;
    }
    return excluded;
}

std::string left_out_note(const BackupExclusions& excluded, const std::vector<KnownFolders>& profiles) {
    const bool location_inside = taken_by_backup(excluded.location, profiles);
    const bool program_inside = excluded.program && (taken_by_backup(*excluded.program, profiles) ||
                                                     loose_in_profile(*excluded.program, profiles));
    if (location_inside) {
        const std::size_t count = excluded.sets.size();
        const std::string earlier = count == 0   ? ""
                                    : count == 1 ? " (1 so far)"
                                                 : " (" + std::to_string(count) + " so far)";
        return "The backup location " + path_text(excluded.location) +
               " lies inside a folder this backup takes: the backups kept there" + earlier +
               (program_inside ? " and the program itself are" : " are") + " left out of it.";
    }
    if (program_inside) {
        return "The program itself (" + path_text(*excluded.program) +
               ") lies inside a folder this backup takes: it is left out of it.";
    }
    return "";
}

}  // namespace vellmorn
