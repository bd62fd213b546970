#pragma once
// Where a job reads or writes each of a profile's six folders, and which links on the way
// it may follow: the folders are where the profile's user put them (known_folders.h).

#include "copy/copy_types.h"
#include "env/known_folders.h"

#include <string>
#include <vector>

namespace vellmorn {

// One of the six folders as a job copies it.
struct FolderCopy {
    std::string name;
    CopyPlace from;
    CopyPlace to;
    bool left_out = false;          // not copied at all
    bool by_choice = false;         // left out because the person did not choose it
    std::string note = {};          // said in the final dialog: why it is left out, or copied elsewhere
    bool note_warns = false;        // the note tells of a folder not copied that the person may miss
    std::string missing_note = {};  // said, with a warning, when from is not there ("" for nothing)
    // A restore's: the set's manifest says the set holds it, so its absence is damage.
    bool recorded = false;
};

// Where a backup or a verification reads the folder. Run as the user, or for the user
// running the program, the place is followed as the user would open it. Elevated for
// another profile, no link on the way is followed: below the users root for a place in
// the profile, below its drive for one elsewhere (profile_place.h; users_root is the one
// the job was given, empty for the system's).
CopyPlace reading_place(const KnownFolders& known, const Path& users_root, const KnownFolder& folder);

// Backup: from where each folder is into set_folders / name. A folder in OneDrive is left
// out: OneDrive keeps it.
std::vector<FolderCopy> backup_folder_copies(const KnownFolders& known, const Path& users_root,
                                             const CopyPlace& set_folders);

// Restore: from set_folders / name to where that folder is now for the profile. Elevated,
// another profile's folder outside its profile folder is written into the profile instead:
// the user's own settings must not lead an administrator's writes anywhere else.
std::vector<FolderCopy> restore_folder_copies(const KnownFolders& known, const Path& users_root,
                                              const CopyPlace& set_folders);

// The destinations of a restore that are not a folder's usual place, as "Documents: D:\Docs",
// each followed by a word when OneDrive keeps it.
std::vector<std::string> restore_place_lines(const KnownFolders& known, const Path& users_root);

}  // namespace vellmorn
