#include "backupset/manifest.h"

#include "backupset/constants.h"
#include "copy/rules.h"

#include <algorithm>

namespace vellmorn {

namespace {

JsonArray text_array(const std::vector<std::string>& texts) { return JsonArray(texts.begin(), texts.end()); }

// Byte order of UTF-8 is code point order.
template <std::size_t N>
JsonArray sorted_text_array(const std::array<std::string_view, N>& names) {
    std::vector<std::string> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    return text_array(sorted);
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
    for (const ProfileRecord& record : manifest.source_profiles) profiles.push_back(profile_record_json(record));
    return JsonObject{
        {"app_name", APP_TITLE},
        {"version", APP_VERSION},
        {"backup_type", PROFILE_BACKUP_TYPE},
        {"profile_scope", manifest.profile_scope},
        {"created", format_created(manifest.created)},
        {"source_profiles", std::move(profiles)},
        {"chrome_included", false},
        {"locked_files", text_array(manifest.locked_files)},
    };
}

JsonValue manifest_json(const ChromeManifest& manifest) {
    return JsonObject{
        {"app_name", APP_TITLE},
        {"version", APP_VERSION},
        {"backup_type", CHROME_BACKUP_TYPE},
        {"created", format_created(manifest.created)},
        {"user_profile", manifest.user_profile},
        {"chrome_included", true},
        {"locked_files", text_array(manifest.locked_files)},
        {"chrome_excluded_dir_names", sorted_text_array(CHROME_EXCLUDED_DIR_NAMES)},
        {"chrome_excluded_file_names", sorted_text_array(CHROME_EXCLUDED_FILE_NAMES)},
        {"chrome_excluded_file_extensions", sorted_text_array(CHROME_EXCLUDED_FILE_EXTENSIONS)},
    };
}

}  // namespace vellmorn
