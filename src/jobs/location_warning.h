#pragma once
// Why a backup location may be no backup at all: a location on the same drive as a profile
// it backs up is lost with that drive (and the drive about to be wiped is the one the
// profile is on), and the temporary folder is emptied by Windows and clean-up tools.

#include "env/path.h"

#include <optional>
#include <string>
#include <vector>

namespace vellmorn {

// The warning for the backup question, or empty: the drives are compared by their
// volume facts, and the location is inside temp_folder or not. A place whose drive cannot
// be read gives no warning.
std::string location_warning(const Path& location, const std::vector<Path>& profiles,
                             const std::optional<Path>& temp_folder);

// The warning for a backup or restore question when the logged-in profile is a temporary
// one: on Windows a profile folder named TEMP or TEMP.<something>, or one the system does not
// list as the account's (listed, from has_account_profile). Windows signs a person in with
// one when their own profile cannot be loaded, and deletes it at sign-out. Empty when it is
// not; always elsewhere.
std::string temporary_profile_warning(const Path& profile, bool listed, bool restore);

// Whether encrypted (EFS) files lose their encryption in a backup at location: on Windows
// where its file system keeps none (FAT32, exFAT, a share); elsewhere there are none.
bool encryption_lost_at(const Path& location);

// The backup question's choices then, in this order: encrypted files listed and left out,
// or written decrypted.
inline const std::vector<std::string> ENCRYPTED_FILE_CHOICES{
    "Encrypted files: leave them out and list them (the backup drive cannot keep them encrypted)",
    "Encrypted files: copy them decrypted (anyone with the backup drive can read them)"};

// The system's temporary folder (%TEMP% on Windows, TMPDIR or /tmp elsewhere); nullopt
// when it cannot be told.
std::optional<Path> system_temp_folder();

}  // namespace vellmorn
