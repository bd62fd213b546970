#pragma once
// How a copy reaches a profile and a backup set, and which of their links it may follow.

#include "copy/copy_types.h"
#include "copy/failure_reason.h"
#include "env/path.h"

#include <optional>
#include <string>

namespace vellmorn {

// place, the profile or a place in or beside it, as an elevated job reaches it: from the
// users root that holds the profile (users_root_of: users_root, empty for the system's),
// which is followed as the system's own folder, else from the top of place's volume (its
// drive's root, or the share of a network path); nothing below that is followed.
CopyPlace unfollowed_place(const Path& users_root, const Path& profile, const Path& place);

// A profile folder as a copy's place. Run as the user, the profile and its six folders are
// followed, links included (people move Documents to another drive with one); elevated,
// nothing below the users root is (unfollowed_place), so that no user's link leads an
// administrator's copy elsewhere. Loose files and everything inside the folders are never
// followed (inside()).
CopyPlace profile_place(const Path& users_root, const Path& profile);

// The first link on an elevated job's way to the profile below the folder it follows (the
// profile folder itself included); nullopt when there is none, or when the job runs as the
// user and follows them all. Only a look: the copies that follow never go through a link
// either, whatever stands there by then.
std::optional<Path> link_on_the_way(const Path& users_root, const Path& profile);

// Why a job passes over a profile that link_on_the_way found link on the way to: the
// profile folder is a link itself ("a link; not followed"), or lies below one ("below a
// link (...); not followed").
FailureCause link_cause(const Path& profile, const Path& link);

// A place inside a backup set: the set folder as chosen, nothing inside it followed.
inline CopyPlace set_place(const Path& set, const Path& inside) { return {set, inside}; }

}  // namespace vellmorn
