#pragma once
// The profile records of a profile set's manifest, as restoring and verifying read them.

#include <string>

#include "backupset/json_value.h"
#include "env/path.h"

namespace vellmorn {

// The profile records as the manifest gives them. An absent member or an empty array,
// object or text means no records; any other non-array value raises ManifestFieldError.
const JsonArray& profile_records(const JsonValue& manifest);

// One record, read: raises ManifestFieldError for a record that is not an object or a
// member of the wrong type.
struct ProfileRecordPlace {
    std::string name;  // "UnknownProfile" when the record names none
    Path target;       // the recorded profile path
    Path data;         // the record's folder under the set's Profiles
};
ProfileRecordPlace record_place(const Path& set, const JsonValue& record);

}  // namespace vellmorn
