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

}  // namespace vellmorn
