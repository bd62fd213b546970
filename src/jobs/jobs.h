#pragma once
// The jobs. Each runs on a worker thread with the values taken from the window at
// launch, reports only through JobEvents, and returns whether it succeeded. cancel, when
// given, stops the job: after the file being copied (a large one within a second), with
// no manifest, and a backup's incomplete set removed.

#include "backupset/profile_scope.h"
#include "env/copy_control.h"
#include "env/path.h"
#include "env/volume_snapshot.h"
#include "jobs/item_choice.h"
#include "jobs/job_events.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellmorn {

struct ProfileBackupRequest {
    Path backup_root;
    ProfileScope scope = ProfileScope::current;
    Path current_user_profile;
    // The folder whose folders are every profile, and from which an elevated job follows
    // the way to a profile in it; empty for the system's (machine_profiles.h).
    Path users_root = {};
    // The user agreed in the backup question that encrypted (EFS) files are written
    // decrypted where the backup drive cannot keep them encrypted; else they are listed.
    bool decrypt = false;
    // Files unchanged since the previous set of the same profiles are linked to its copies;
    // false copies every file.
    bool link_unchanged = true;
    // What of each profile is backed up; the rest is left out by choice.
    ItemChoice items = ItemChoice::everything();
    // Makes the snapshot that files another program holds open are read from
    // (env/volume_snapshot.h); null for none: such files are listed as in use.
    const SnapshotProvider* snapshots = nullptr;
    // The person asked for every file to be read through a snapshot ("Copy files that are in
    // use"), so that all of them are as they were at one moment.
    bool every_file_from_snapshot = false;
};

// Where a profile set goes back to: the profile paths it records, or, for a set of one
// profile, the logged-in user's profile (the same person under another account name).
enum class RestoreTarget { recorded, current };

// A set of every profile always goes back to its recorded paths.
inline bool may_restore_onto_current_profile(ProfileScope scope, std::size_t profile_count) {
    return scope == ProfileScope::current && profile_count == 1;
}

struct ProfileRestoreRequest {
    Path backup_set;
    Path current_user_profile;
    RestoreTarget target = RestoreTarget::recorded;
    Path users_root = {};  // as a backup takes it
    // A file on this PC newer than the backup's, with other content, is kept unless the user
    // chose to replace it.
    bool replace_newer = false;
    // What of each profile is restored; the rest is left as it is. A profile named in
    // profile_items (by its folder in the set's Profiles) takes the choice given there.
    ItemChoice items = ItemChoice::everything();
    std::vector<std::pair<std::string, ItemChoice>> profile_items = {};
    // When given, the set's folders are written as plain folders into this folder (for a set
    // of every profile, into a folder of each profile's name there), not into the profiles.
    std::optional<Path> into_folder = std::nullopt;
    // When given, only these parts of the set are restored, each a path below a profile's
    // data folder as the set shows it ("ProfileFolders/Documents/Letters"; for a set of every
    // profile led by that folder's name, "alice/ProfileFolders/Documents/Letters"), to its
    // place in the profile or, with into_folder, into that folder under its own name.
    std::vector<Path> parts = {};

    // What of the profile whose folder in the set's Profiles is data_folder is restored.
    const ItemChoice& items_of(const Path& data_folder) const {
        for (const auto& [folder, chosen] : profile_items) {
            if (path_from_text(folder) == data_folder) return chosen;
        }
        return items;
    }
};

struct ChromeBackupRequest {
    Path backup_root;
    Path current_user_profile;
    bool link_unchanged = true;  // as a profile backup's
};

struct ChromeRestoreRequest {
    Path backup_set;
    Path current_user_profile;
    bool replace_newer = false;  // as a profile restore's
};

bool run_backup_profile(const ProfileBackupRequest& request, JobEvents& events, const CancelFlag* cancel = nullptr);
bool run_restore_profile(const ProfileRestoreRequest& request, JobEvents& events, const CancelFlag* cancel = nullptr);
bool run_backup_chrome_only(const ChromeBackupRequest& request, JobEvents& events, const CancelFlag* cancel = nullptr);
bool run_restore_chrome_only(const ChromeRestoreRequest& request, JobEvents& events,
                             const CancelFlag* cancel = nullptr);

}  // namespace vellmorn
