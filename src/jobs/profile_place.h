#pragma once
// How a copy reaches a profile and a backup set, and which of their links it may follow.

#include "copy/copy_types.h"
#include "env/environment.h"

namespace vellmorn {

// A profile folder as a copy's place. Run as the user, the profile and its six folders are
// followed, links included (people move Documents to another drive with one); elevated,
// nothing from the profile down is, so that no user's link leads an administrator's copy
// elsewhere. Loose files and everything inside the folders are never followed (inside()).
inline CopyPlace profile_place(const Path& profile) {
    if (runs_elevated() && profile.has_parent_path() && profile.has_filename()) {
        return {profile.parent_path(), profile.filename()};
    }
    return {profile};
}

// A place inside a backup set: the set folder as chosen, nothing inside it followed.
inline CopyPlace set_place(const Path& set, const Path& inside) { return {set, inside}; }

}  // namespace vellmorn
