#pragma once
// The backup sets under a backup root, the restore source, and the checks a restore
// makes before it starts.

#include "backupset/json.h"
#include "env/path.h"

#include <optional>
#include <string>
#include <vector>

namespace vellmorn {

// The direct subfolders of backup_root that hold a MANIFEST_NAME entry, newest folder
// modification time first (ties keep listing order). Empty when the root does not
// exist; raises OsError when it cannot be listed or a folder's time cannot be read.
std::vector<Path> get_existing_backups(const Path& backup_root);

// The restore source and what the Restore Source entry shows.
struct RestoreSource {
    std::optional<Path> path;
    std::string display;
};

// Brings the restore source up to date with the backups found (newest first).
void refresh_restore_source(RestoreSource& source, const std::vector<Path>& backups);

// Whether a folder chosen by hand holds a manifest.
bool is_backup_set(const Path& folder);

// The outcome of the checks a restore makes: the parsed manifest, or the text of the
// error dialog ("Error") for the first check that failed.
struct RestoreCheck {
    std::optional<JsonValue> manifest;
    std::string error_text;
};
RestoreCheck check_restore_source(const std::optional<Path>& source, std::string_view expected_type);

}  // namespace vellmorn
