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

}  // namespace vellmorn
