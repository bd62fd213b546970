#include "backupset/manifest.h"

#include "backupset/json_writer.h"
#include "backupset/set_layout.h"
#include "env/errors.h"
#include "program_identity.h"

#include <algorithm>
#include <cerrno>
#include <fstream>

namespace vellmorn {

namespace {

JsonArray text_array(const std::vector<std::string>& texts) { return JsonArray(texts.begin(), texts.end()); }

// Byte order of UTF-8 is code point order.
JsonArray sorted_text_array(std::vector<std::string> names) {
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
    if (record.data_folder) object.emplace_back("data_folder", *record.data_folder);
    if (!record.profile_folder_paths.empty()) {
        JsonObject paths;
        for (const auto& [name, path] : record.profile_folder_paths) paths.emplace_back(name, path);
        object.emplace_back("profile_folder_paths", std::move(paths));
    }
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

namespace fs = std::filesystem;

// The manifest is written here first and renamed into place when complete.
constexpr std::string_view MANIFEST_TEMP_NAME = "backup_manifest.json.tmp";

constexpr std::string_view WRITE_FAILED = "Could not write the backup manifest";

// The stream reports no error code of its own; errno holds what the system said.
[[noreturn]] void throw_stream_error(const Path& path) {
    const int error = errno != 0 ? errno : EIO;
    throw_os_error(std::error_code(error, std::generic_category()), WRITE_FAILED, path);
}

void write_whole_file(const Path& path, std::string_view content) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw_stream_error(path);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Buffered data only reaches the disk on flush; a full disk shows there.
    out.flush();
    if (!out) throw_stream_error(path);
    out.close();
    if (!out) throw_stream_error(path);
}

}  // namespace

void write_manifest(const Path& set_folder, const JsonValue& manifest) {
    const std::string text = format_json(manifest, MANIFEST_LINE_END);
    const Path target = set_folder / path_from_text(MANIFEST_NAME);
    const Path temporary = set_folder / path_from_text(MANIFEST_TEMP_NAME);
    std::error_code ignored;
    try {
        write_whole_file(temporary, text);
    } catch (...) {
        fs::remove(temporary, ignored);
        throw;
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ignored);
        throw_os_error(ec, WRITE_FAILED, target);
    }
}

}  // namespace vellmorn
