#pragma once
// The set a new backup links its unchanged files from (copy/set_linking.h).

#include "backupset/set_listing.h"
#include "copy/set_linking.h"
#include "env/errors.h"
#include "env/folder_chain.h"
#include "env/path.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellmorn {

struct PreviousSet {
    Path folder;
    std::string time;  // when it was made, to the minute: "2026-12-14 18:22"
};

// The newest complete set of kind in backup_root that holds the profiles of profile_paths
// (as their manifests record them; a Chrome set its user's profile): for a set of one
// profile, or of Chrome, the same one; for a set of every profile, one at least, since a
// profile added or removed since then leaves the others as they were. A set whose manifest
// cannot be read is none; elevated, so is one whose folder, manifest or record another
// account owns (set_maker). Raises OsError when the location cannot be listed.
std::optional<PreviousSet> find_previous_set(const Path& backup_root, SetKind kind,
                                             const std::vector<std::string>& profile_paths);

// What the final dialog says when no link was taken, and why: the drive of backup_root
// takes none, or the system refuses to link files another account made there. The
// unchanged files were copied whole.
std::string links_refused_note(const Path& backup_root, platform::LinkRefusal why);

// What it says when the previous set's record could not be read: every file was copied.
std::string previous_record_note(const OsError& error);

// What it says of the files copied rather than linked for a reason the user should hear
// once: the previous set's record was made without checksums; files of a drive whose file
// system keeps no real change times (SetLinking::copied_for_change_times); copies in the
// previous set that no longer had their checksums (damaged files of damaged_copies).
std::vector<std::string> linking_notes(const SetLinking& linking, std::uint64_t damaged_copies);

}  // namespace vellmorn
