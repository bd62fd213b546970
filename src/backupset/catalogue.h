#pragma once
// The backup sets under a backup root, the restore source, and the checks a restore
// makes before it starts.

#include "backupset/profile_scope.h"
#include "env/path.h"

#include <optional>
#include <string>
#include <vector>

namespace vellmorn {

// The direct subfolders of backup_root that hold a MANIFEST_NAME entry, newest folder
// modification time first (ties keep listing order); elevated, only those set_maker vouches
// for. Empty when the root does not
// exist; raises OsError when it cannot be listed or a folder's time cannot be read.
std::vector<Path> get_existing_backups(const Path& backup_root);

// The restore source after a look at the backups found (newest first): a selection whose
// folder exists stays; otherwise the newest backup, or none when there is no backup.
std::optional<Path> refreshed_restore_source(const std::optional<Path>& selected, const std::vector<Path>& backups);

// Whether a folder chosen by hand holds a manifest.
bool is_backup_set(const Path& folder);

// The first checks of every job on the selected set: the text of the error dialog when no
// set is selected, its folder is gone or it holds no manifest; empty when it passes.
std::string selected_set_error(const std::optional<Path>& source);

// A profile record of a set as a restore question names it.
struct RecordedProfile {
    std::string name;      // "UnknownProfile" when the record names none
    std::string path;      // as recorded, "" when it records none
    bool readable = true;  // false for a record the restore stops at (not an object, a member of another type)

    friend bool operator==(const RecordedProfile&, const RecordedProfile&) = default;
};

// The outcome of the checks a restore makes: the text of the error dialog ("Error") for
// the first check that failed, empty when all passed; and, when they passed, what the
// confirmation names: the time the manifest records, and for a profile set the scope it
// records ("current" when it records none) and every profile record, whether or not a
// restore can use it. A recorded scope that is not a text raises ManifestFieldError.
struct RestoreCheck {
    std::string error_text;
    ProfileScope scope = ProfileScope::current;
    std::string created = {};                    // empty when the manifest records none
    std::vector<RecordedProfile> profiles = {};  // in the manifest's order
    std::string chrome_profile = {};             // a Chrome-only set's recorded profile; "" when none
    std::vector<std::string> not_copied = {};    // the files its backup could not copy (the set lacks them)

    bool passed() const { return error_text.empty(); }
};
RestoreCheck check_restore_source(const std::optional<Path>& source, std::string_view expected_type);

}  // namespace vellmorn
