#pragma once
// Who owns what a copy writes, and its permission bits, where files have them (POSIX; on
// Windows a new file takes the permissions of its folder and none of this applies).
//
// A backup keeps the source's permission bits and, as root, its owner, as cp -a does. A
// restore gives what it writes the set's permission bits, and as root the owner the set
// kept when that user exists here, else the owner of the profile folder it writes into:
// a user's restored files are the user's. A set on a drive that keeps no permissions
// (FAT, exFAT: everything reads 0777) tells nothing: its files get the usual bits (0644,
// folders 0755) less what the profile folder denies others, and the profile's owner.
// A destination that keeps no owners is written without them from its first refusal on.
// Implemented per platform (ownership_posix.cpp, ownership_win32.cpp).

#include "env/path.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace vellmorn {

struct Owner {
    std::uint32_t user = 0;
    std::uint32_t group = 0;
};

// What a written file or folder gets.
struct GivenOwnership {
    std::optional<Owner> owner;  // none: it stays the writer's
    // The owner given is the writer's own: a new file has it from the start (unless its
    // folder gives new files another group).
    bool writers_own = false;
    std::uint32_t mode = 0;      // permission bits
    // Whether they are the source's own: made-up ones are no reason to change a file that
    // already holds the same bytes.
    bool from_source = true;
};

class Ownership {
public:
    // A backup's: as the source.
    static Ownership kept();
    // A restore's from the set into the profile folder (read without following a link).
    static Ownership into_profile(const Path& profile, const Path& set);

    // What a copy of a file or folder with this owner and these permission bits gets. A
    // folder always lets its owner in, so that what belongs in it can be written.
    GivenOwnership given(const Owner& source, std::uint32_t source_mode, bool folder) const;

    // The destination refused an owner: none is set for the rest of the job.
    void owners_refused() const;
    bool owners_skipped() const;

private:
    struct Rule;
    explicit Ownership(std::shared_ptr<Rule> rule) : rule_(std::move(rule)) {}
    std::shared_ptr<Rule> rule_;
};

}  // namespace vellmorn
