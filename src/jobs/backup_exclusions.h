#pragma once
// What a backup never copies: backup sets of this program and the program itself. People
// keep the program, and so its default backup location, in Desktop, Downloads or
// Documents; without this every backup would copy every earlier one.

#include "copy/copy_types.h"
#include "env/known_folders.h"

#include <optional>
#include <string>
#include <vector>

namespace vellmorn {

struct BackupExclusions {
    Exclusions exclusions;
    Path location;                // the backup location
    std::vector<Path> sets;       // the sets in it, but the one being written
    std::optional<Path> program;  // the running program's file
};

// The set being written (when there is one yet), every set in the backup location (with a
// manifest, or with a set's name: another job may be writing it) and the running program.
BackupExclusions backup_exclusions(const Path& backup_location, const std::optional<Path>& set_being_written);

// What of it lies inside the folders a backup of these profiles takes, in a sentence for the
// backup question and the final dialog; "" when nothing does.
std::string left_out_note(const BackupExclusions& excluded, const std::vector<KnownFolders>& profiles);

}  // namespace vellmorn
