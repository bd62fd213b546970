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

// The final dialog's word on a recorded profile that no account of this PC has
// (has_account_profile, no_account_error()): how its files, kept in data, still reach the
// logged-in account; only_profile: the set holds that profile alone, which a restore puts
// onto the logged-in profile when asked.
std::string no_account_note(const std::string& name, const Path& data, bool only_profile);

// Whether an elevated restore to the recorded profiles may write into target (else it fails
// with not_a_machine_profile_error(): the manifest of a set, which anyone may have written,
// must not choose where an administrator's restore writes): the logged-in
// profile, a folder inside the users root given, else a profile the system lists
// (machine_profiles: the password database's homes, or C:\Users and ProfileList).
bool is_profile_of_this_machine(const Path& target, const Path& current_user_profile, const Path& users_root);

}  // namespace vellmorn
