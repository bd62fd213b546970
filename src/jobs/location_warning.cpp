/*
 * Builds the texts that caution a person before a backup or restore, and answers two questions
 * about the system: whether a location loses file encryption, and where the temporary folder is.
 * An empty text means there is nothing to warn of. A drive that cannot be read counts as no
 * finding and raises no OsError from here, since the job itself reports such trouble.
 */
#include "jobs/location_warning.h"

#include "env/environment.h"
#include "env/errors.h"
#include "env/fs_queries.h"
#include "env/text.h"
#include "env/volume_facts.h"

#include <filesystem>

namespace vellmorn {

namespace {

// Nullopt stands for a drive that cannot be read, so callers must not take two of them as the same
// drive.
std::optional<std::uint64_t> serial_of(const Path& folder) {
    try {
        return volume_facts(folder).serial;
    } catch (const OsError&) {
        return std::nullopt;
    }
}

}  // namespace

// Who empties the temporary folder, said as a person on this system knows it.
constexpr const char* TEMP_EMPTIED_BY = NATIVE_PATH_STYLE == PathStyle::windows
                                            ? ", which Windows and clean-up tools empty."
                                            : ", which the system and clean-up tools empty.";

std::string location_warning(const Path& location, const std::vector<Path>& profiles,
                             const std::optional<Path>& temp_folder) {
    // Resolved both, as %TEMP% is often written with short names (C:\Users\JOHN~1\...).
    const Path place = resolve_path(location);
    std::string warning;
    if (temp_folder && lies_inside(place, resolve_path(*temp_folder))) {
        warning.append("Warning: the backup location ")
            .append(path_text(location))
            .append(" lies in the temporary folder ")
            .append(path_text(*temp_folder))
            .append(TEMP_EMPTIED_BY);
    }
    // Read once before the loop, as it is the same for each profile.
    const auto location_serial = serial_of(location);
    for (const Path& profile : profiles) {
        // The location's serial is tested first because two empty optionals compare equal, which
        // would report two unreadable drives as one. An unreadable profile differs from a known
        // serial and is passed over.
        if (!location_serial || serial_of(profile) != location_serial) continue;
        if (!warning.empty()) warning.append("\n");
        warning.append("Warning: the backup location ")
            .append(path_text(location))
            .append(" is on the same drive as ")
            .append(path_text(profile))
            .append(". If that drive fails or is wiped, the backup is lost with it.");
        // One shared drive is reason enough to warn, so only the first such profile is named.
        break;
    }
    return warning;
}

std::string temporary_profile_warning(const Path& profile, bool listed, bool restore) {
    if constexpr (NATIVE_PATH_STYLE != PathStyle::windows) return "";
    const std::string name = lower_text(path_name(profile));
    // A listed profile is cleared by its name, compared in lower case: "TEMP" and "TEMP.PC" are
    // temporary, "Template" is not, as the prefix must include the dot. An unlisted one gets the
    // warning whatever its name.
    if (listed && name != "temp" && name.rfind("temp.", 0) != 0) return "";
    std::string warning = "Warning: " + path_text(profile) +
                          " is a temporary profile: Windows signed this account in with it because its own "
                          "profile could not be loaded, and deletes it at sign-out. ";
    warning += restore ? "What is restored into it goes with it. Sign out and in again (or ask an "
                         "administrator to repair the profile) before restoring."
                       : "The account's own files are in its usual profile folder, not here. Sign out and in "
                         "again (or ask an administrator to repair the profile) before backing up.";
    return warning;
}

bool encryption_lost_at(const Path& location) {
    if constexpr (NATIVE_PATH_STYLE != PathStyle::windows) return false;
    try {
        return !volume_facts(location).keeps_encryption;
    } catch (const OsError&) {
        return false;  // the backup itself says what is wrong with the location
    }
}

std::optional<Path> system_temp_folder() {
    // The error_code overload reports failure without throwing. location_warning takes the
    // resulting nullopt as no temporary folder to compare with.
    std::error_code ec;
    Path temp = std::filesystem::temp_directory_path(ec);
    if (ec) return std::nullopt;
    return temp;
}

}  // namespace vellmorn
