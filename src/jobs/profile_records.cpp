#include "jobs/profile_records.h"

#include "backupset/manifest.h"
#include "backupset/set_layout.h"

namespace vellmorn {

namespace {

// The folder under Profiles that holds a record's data: the one the record names, or for a
// record that names none (every set made before names were kept apart, and every profile
// that kept its name) the sanitized name of its path.
std::string record_data_folder(const JsonValue& record, const Path& target) {
    if (record.find("data_folder") == nullptr) return sanitize_profile_folder_name(target);
    std::string name = manifest_text(record, "data_folder", "");
    if (!is_plain_folder_name(name)) {
        throw ManifestFieldError("The backup manifest's \"data_folder\" is not a folder name: " + name);
    }
    return name;
}

}  // namespace

const JsonArray& profile_records(const JsonValue& manifest) {
    static const JsonArray none;
    const JsonValue* records = manifest.find("source_profiles");
    if (records == nullptr) return none;
    if (records->is_array()) return records->as_array();
    if ((records->is_object() && records->as_object().empty()) ||
        (records->is_string() && records->as_string().empty())) {
        return none;
    }
    throw ManifestFieldError("The backup manifest's \"source_profiles\" is not a list of profiles.");
}

ProfileRecordPlace record_place(const Path& set, const JsonValue& record) {
    if (!record.is_object()) throw ManifestFieldError("A profile entry of the backup manifest is not an object.");
    ProfileRecordPlace place{.name = manifest_text(record, "profile_name", "UnknownProfile"),
                             .target = path_from_text(manifest_text(record, "profile_path", "")),
                             .data = {}};
    place.data = set / path_from_text(PROFILES_DIR) / path_from_text(record_data_folder(record, place.target));
    return place;
}

}  // namespace vellmorn
