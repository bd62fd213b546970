#pragma once
// Where a profile record of a set's manifest puts its data, as restoring and verifying
// read it.

#include "backupset/manifest.h"
#include "env/path.h"

#include <string>

namespace vellmorn {

struct ProfileRecordPlace {
    std::string name;  // "UnknownProfile" when the record names none
    Path target;       // the recorded profile path
    Path data;         // the record's folder under the set's Profiles
};
ProfileRecordPlace record_place(const Path& set, const ProfileRecord& record);

// Said of a recorded profile that no account of this PC has (has_account_profile): nothing
// is written for it.
inline constexpr const char* NO_ACCOUNT_REASON = "no such account on this PC";

// The final dialog's word on such a profile: how its files, kept in data, still reach the
// logged-in account.
std::string no_account_note(const std::string& name, const Path& data);

// Said, elevated, of a recorded profile path that is no profile folder of this machine: the
// manifest of a set, which anyone may have written, must not choose where an
// administrator's restore writes.
inline constexpr const char* NOT_A_PROFILE_REASON = "not a profile folder of this PC; nothing was written there";

// Whether an elevated restore to the recorded profiles may write into target: the logged-in
// profile, a folder inside the users root given, else a profile the system lists
// (machine_profiles: the password database's homes, or C:\Users and ProfileList).
bool is_profile_of_this_machine(const Path& target, const Path& current_user_profile, const Path& users_root);

}  // namespace vellmorn
