/*
 * Turns the records of a profile or Chrome backup into JSON and stores the result in the set
 * folder. The argument's type picks the manifest_json overload, and its result goes to
 * write_manifest, which formats the whole text in memory before touching any file. Key order in
 * the output is the order of the initializers, so moving a line here changes the written manifest.
 */
#include "backupset/manifest.h"

#include "backupset/json_writer.h"
#include "backupset/set_layout.h"
#include "env/file_in_place.h"
#include "program_identity.h"

#include <algorithm>

namespace vellmorn {

namespace {

JsonArray text_array(const std::vector<std::string>& texts) { return JsonArray(texts.begin(), texts.end()); }

// Byte order of UTF-8 is code point order.
JsonArray sorted_text_array(std::vector<std::string> names) {
    // The parameter is a copy, so sorting leaves the manifest's own list in its order.
    std::sort(names.begin(), names.end());
    return text_array(names);
}

JsonValue profile_record_json(const ProfileRecord& record) {
    JsonObject object{
        {"profile_name", record.profile_name},
        {"profile_path", record.profile_path},
        {"included_profile_folders", text_array(record.included_profile_folders)},
        {"included_loose_files", text_array(record.included_loose_files)},
    };
    // Without this member profile_data_in_set falls back to the sanitized path name. For a path
    // ending in "John Smith" that is "John_Smith", so a profile stored in "John_Smith_2" is found
    // only through the name kept here.
    if (record.data_folder) object.emplace_back("data_folder", *record.data_folder);
    if (!record.profile_folder_paths.empty()) {
        JsonObject paths;
        for (const auto& [name, path] : record.profile_folder_paths) paths.emplace_back(name, path);
        object.emplace_back("profile_folder_paths", std::move(paths));
    }
    // Leaving the key out loses nothing: the reader gives an empty list for an absent one.
    if (!record.left_out_by_choice.empty()) {
        object.emplace_back("left_out_by_choice", text_array(record.left_out_by_choice));
    }
    return object;
}

}  // namespace

JsonValue manifest_json(const ProfileManifest& manifest) {
    JsonArray profiles;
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

// No profile_scope or source_profiles is written here; the reader then takes its defaults, the
// current scope and no profiles.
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

namespace {

// The manifest is written here first and renamed into place when complete.
constexpr std::string_view MANIFEST_TEMP_NAME = "backup_manifest.json.tmp";

constexpr std::string_view WRITE_FAILED = "Could not write the backup manifest";

}  // namespace

void write_manifest(const Path& set_folder, const JsonValue& manifest) {
    const std::string text = format_json(manifest, MANIFEST_LINE_END);
    // Both paths lie in set_folder, so the rename stays within one folder.
    write_into_place(set_folder / path_from_text(MANIFEST_NAME), set_folder / path_from_text(MANIFEST_TEMP_NAME), text,
                     WRITE_FAILED);
}

}  // namespace vellmorn
