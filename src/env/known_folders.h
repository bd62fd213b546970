#pragma once
// Where the six standard folders of a profile really are: where its user's settings put
// them (Documents moved to another drive, Desktop redirected, a localized name on Linux),
// else at their usual names inside the profile.

#include "env/path.h"

#include <string>
#include <vector>

namespace vellmorn {

struct KnownFolder {
    std::string name;          // as PROFILE_FOLDERS names it
    Path place;                // where the folder is
    bool plain = true;         // place is the profile folder / name: no setting names another
    bool in_onedrive = false;  // place lies in one of the user's OneDrive folders
    // place lies outside the profile folder and does not belong to the profile's user
    // (belongs_to_profile_user): the settings of a profile other than the running user's
    // never lead a job there, which reads and writes the usual folder instead.
    bool disowned = false;
};

struct KnownFolders {
    Path profile;
    // The places are the system's answer for the user running the program, who vouches for
    // them as for a folder they chose; otherwise they come from the profile's own settings.
    bool own_user = false;
    std::vector<KnownFolder> folders;  // in PROFILE_FOLDERS order
    // What of the settings could not be read, one sentence each, naming the place used.
    std::vector<std::string> unread;
};

// The profile's folders, asked afresh. Never raises: settings that cannot be read leave the
// usual places, and unread says so.
KnownFolders find_known_folders(const Path& profile);

// The folders whose place is not the usual one, each as "Documents: D:\Docs".
std::vector<std::string> moved_folder_lines(const KnownFolders& folders);

// "Documents is in OneDrive (C:\Users\john\OneDrive\Documents): not backed up".
std::string onedrive_note(const KnownFolder& folder);

// "Music of john points to C:\Windows, which its account does not own", for a disowned folder.
std::string disowned_text(const KnownFolders& known, const KnownFolder& folder);

}  // namespace vellmorn
