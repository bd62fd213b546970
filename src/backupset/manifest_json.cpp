/*
 * Builds the JSON form of a profile or Chrome manifest in memory and opens no file. Small helpers
 * turn text lists into arrays and profile records into objects, and the overload for each manifest
 * type sets them in a fixed key order beside the program's name and version.
 */
#include "backupset/manifest.h"

#include "backupset/set_layout.h"
#include "program_identity.h"

#include <algorithm>

namespace vellmorn {

namespace {

JsonArray text_array(const std::vector<std::string>& texts) { return JsonArray(texts.begin(), texts.end()); }

// Byte order of UTF-8 is code point order.
JsonArray sorted_text_array(std::vector<std::string> names) {
    // Upper case sorts before lower case here: "Cache" comes before "blob", since C is 0x43 and b
    // is 0x62.
    std::sort(names.begin(), names.end());
    return text_array(names);
}

JsonValue profile_record_json(const ProfileRecord& record) {
    return JsonObject{
        {"profile_name", record.profile_name},
        {"profile_path", record.profile_path},
        {"included_profile_folders", text_array(record.included_profile_folders)},
        {"included_loose_files", text_array(record.included_loose_files)},
    };
}

}  // namespace

JsonValue manifest_json(const ProfileManifest& manifest) {
    JsonArray profiles;
    // Records keep the manifest's order, and with no profiles the key still holds an empty array.
    for (const ProfileRecord& record : manifest.source_profiles) profiles.push_back(profile_record_json(record));
    return JsonObject{
        {"app_name", APP_TITLE},
        {"version", APP_VERSION},
        {"backup_type", PROFILE_BACKUP_TYPE},
        {"profile_scope", scope_text(manifest.profile_scope)},
        {"created", format_created(manifest.created)},
        {"source_profiles", std::move(profiles)},
        {"chrome_included", false},
        {"locked_files", text_array(manifest.locked_files)},
    };
}

// Only the three exclusion lists are sorted, so their order in the manifest does not affect the
// text; locked_files stays in the order given.
JsonValue manifest_json(const ChromeManifest& manifest) {
    return JsonObject{
        {"app_name", APP_TITLE},
        {"version", APP_VERSION},
        {"backup_type", CHROME_BACKUP_TYPE},
        {"created", format_created(manifest.created)},
        {"user_profile", manifest.user_profile},
        {"chrome_included", true},
        {"locked_files", text_array(manifest.locked_files)},
        {"chrome_excluded_dir_names", sorted_text_array(manifest.chrome_excluded_dir_names)},
        {"chrome_excluded_file_names", sorted_text_array(manifest.chrome_excluded_file_names)},
        {"chrome_excluded_file_extensions", sorted_text_array(manifest.chrome_excluded_file_extensions)},
    };
}

}  // namespace vellmorn
