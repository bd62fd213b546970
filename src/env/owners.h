#pragma once
// Who owns what an elevated job is about to trust. An administrator's job reads and writes
// with powers that the accounts whose data it handles do not have: what those accounts
// wrote (a profile's folder settings, a backup set in a folder everyone may write to) must
// not lead it to read or write anything those accounts could not. Implemented per platform
// (owners_posix.cpp, owners_win32.cpp).

#include "env/path.h"

#include <string>

namespace vellmorn {

// Whether place, a folder that the settings of profile name outside that profile folder,
// belongs to the profile's user, so that a job may read it and write into it for them. On
// POSIX the folder is owned by the profile folder's owner (never root), and every folder on
// the way to it from the top is owned by that user or root and writable by no one else (a
// folder with the sticky bit that root owns counts as closed: no one renames another's
// entry there); a place that does not exist yet counts as its nearest existing folder, which
// that user must own. No link on the way is followed. On Windows the folder's owner is the
// account whose profile it is (ProfileList), and it lies in no other profile and in no
// folder of the system (Windows, Program Files, ProgramData). False when any of that cannot
// be read.
bool belongs_to_profile_user(const Path& profile, const Path& place);

// Who owns an entry of a backup set (the set's folder, its manifest, its record).
struct EntryOwner {
    // The account running the program, root, or the administrators or the system on Windows.
    bool vouched = false;
    // The owning account's name when it is neither of those nor the signed-in user's: a set
    // someone else made. Empty otherwise, and when the owner cannot be told.
    std::string other_account;
};

// The owner of what stands at path, read without following a final link. An owner that
// cannot be read is not vouched for.
EntryOwner entry_owner(const Path& path);

}  // namespace vellmorn
