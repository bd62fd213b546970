#include "backupset/catalogue.h"

#include "backupset/manifest_reader.h"
#include "backupset/set_layout.h"
#include "backupset/set_listing.h"
#include "env/environment.h"
#include "env/errors.h"
#include "env/folder_listing.h"
#include "env/fs_queries.h"

#include <algorithm>

namespace vellmorn {

namespace fs = std::filesystem;

bool is_backup_set(const Path& folder) {
    // Any entry of that name counts, a dangling link or a folder included; what it holds
    // is a matter for the restore checks.
    std::error_code ec;
    return fs::exists(fs::symlink_status(folder / path_from_text(MANIFEST_NAME), ec));
}

std::vector<Path> get_existing_backups(const Path& backup_root) {
    if (!path_exists(backup_root)) return {};
    struct Found {
        Path folder;
        fs::file_time_type modified;
    };
    std::vector<Found> found;
    // Elevated, a set that anyone else made is no default: in a location others may write
    // to, a planted set would pass for the newest backup.
    const bool elevated = runs_elevated();
    for (const Path& folder : list_folder(backup_root)) {
        if (!is_folder(folder) || !is_backup_set(folder)) continue;
        if (elevated && !set_maker(folder).vouched) continue;
        std::error_code ec;
        const fs::file_time_type modified = fs::last_write_time(folder, ec);
        if (ec) throw_os_error(ec, "Could not read the modification time of a backup", folder);
        found.push_back({folder, modified});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.modified > b.modified; });
    std::vector<Path> backups;
    backups.reserve(found.size());
    for (Found& entry : found) backups.push_back(std::move(entry.folder));
    return backups;
}

std::optional<Path> refreshed_restore_source(const std::optional<Path>& selected, const std::vector<Path>& backups) {
    // A selection whose folder is gone would only make the next restore refuse.
    if (selected && is_folder(*selected)) return selected;
    if (backups.empty()) return std::nullopt;
    return backups.front();
}

std::string selected_set_error(const std::optional<Path>& source) {
    if (!source || !is_folder(*source)) return "Please select a valid backup folder first.";
    if (!is_backup_set(*source)) return "Selected folder is not a valid backup.";
    return {};
}

RestoreCheck check_restore_source(const std::optional<Path>& source, std::string_view expected_type) {
    if (std::string error = selected_set_error(source); !error.empty()) return {std::move(error)};
    ReadManifest manifest;
    try {
        manifest = read_manifest(*source);
    } catch (const ManifestError& error) {
        return {error.what()};
    }
    if (manifest.backup_type.value != expected_type) {
        return {expected_type == CHROME_BACKUP_TYPE ? "Selected backup is not a Chrome-only backup."
                                                    : "Selected backup is not a profile backup."};
    }
    // The time and the paths only inform the question: what is not a text is left out.
    RestoreCheck check{.error_text = "", .scope = ProfileScope::current, .created = manifest.created.value};
    check.not_copied = std::move(manifest.not_copied);
    if (expected_type != PROFILE_BACKUP_TYPE) {
        check.chrome_profile = manifest.user_profile.value;
        return check;
    }
    check.scope = manifest.profile_scope.checked();
    // What is not a profile record is left for the restore itself to report; the question says
    // it stops there.
    for (const ManifestField<ProfileRecord>& record : manifest.source_profiles.value) {
        check.profiles.push_back(
            {.name = record.value.profile_name, .path = record.value.profile_path, .readable = record.error.empty()});
    }
    return check;
}

}  // namespace vellmorn
