#include "backupset/manifest_reader.h"

#include "backupset/json_reader.h"
#include "backupset/json_value.h"
#include "backupset/set_layout.h"
#include "env/errors.h"
#include "env/folder_chain.h"
#include "env/profile_folders.h"
#include "env/small_file.h"

#include <algorithm>
#include <cstdint>

namespace vellmorn {

namespace {

// A manifest holds a few lines for each profile and the path of each file the backup could
// not copy: 64 MiB holds some 200,000 such paths of 300 bytes, far more than a backup fails
// to copy, and still reads and parses in a moment. A larger file is no manifest a backup
// wrote, and is read no further.
constexpr std::uint64_t MANIFEST_LIMIT = std::uint64_t{64} << 20;

std::string not_a_text(std::string_view key) {
    return "The backup manifest's \"" + std::string(key) + "\" is not a text.";
}

// A text member; fallback when absent.
ManifestField<std::string> text_member(const JsonValue& object, std::string_view key, std::string_view fallback) {
    const JsonValue* member = object.find(key);
    if (member == nullptr) return {.value = std::string(fallback)};
    if (!member->is_string()) return {.value = std::string(fallback), .error = not_a_text(key)};
    return {.value = member->as_string()};
}

ManifestField<ProfileScope> scope_member(const JsonValue& manifest) {
    const ManifestField<std::string> text = text_member(manifest, "profile_scope", scope_text(ProfileScope::current));
    return {.value = scope_from_text(text.value), .error = text.error};
}

// Unset when absent; a name that would lead out of the set's Profiles folder is refused.
ManifestField<std::optional<std::string>> data_folder_member(const JsonValue& record) {
    if (record.find("data_folder") == nullptr) return {};
    ManifestField<std::string> name = text_member(record, "data_folder", "");
    if (!name.error.empty()) return {.value = std::nullopt, .error = std::move(name.error)};
    if (!is_plain_folder_name(name.value)) {
        return {.value = std::nullopt,
                .error = "The backup manifest's \"data_folder\" is not a folder name: " + name.value};
    }
    return {.value = std::move(name.value)};
}

// The standard folders a record says the set holds: only the six names are taken, so that no
// text of the manifest becomes a path; anything else there is passed over.
std::vector<std::string> included_folders_member(const JsonValue& record) {
    std::vector<std::string> folders;
    const JsonValue* member = record.find("included_profile_folders");
    if (member == nullptr || !member->is_array()) return folders;
    for (const JsonValue& folder : member->as_array()) {
        if (!folder.is_string()) continue;
        const std::string& name = folder.as_string();
        if (std::find(PROFILE_FOLDERS.begin(), PROFILE_FOLDERS.end(), name) != PROFILE_FOLDERS.end() &&
            std::find(folders.begin(), folders.end(), name) == folders.end()) {
            folders.push_back(name);
        }
    }
    return folders;
}

std::vector<std::string> texts_member(const JsonValue& manifest, std::string_view key) {
    std::vector<std::string> texts;
    const JsonValue* member = manifest.find(key);
    if (member == nullptr || !member->is_array()) return texts;
    for (const JsonValue& item : member->as_array()) {
        if (item.is_string()) texts.push_back(item.as_string());
    }
    return texts;
}

ManifestField<ProfileRecord> profile_record(const JsonValue& entry) {
    ManifestField<ProfileRecord> record{.value = {.profile_name = "UnknownProfile",
                                                  .profile_path = "",
                                                  .included_profile_folders = {},
                                                  .included_loose_files = {},
                                                  .data_folder = std::nullopt,
                                                  .profile_folder_paths = {},
                                                  .left_out_by_choice = {}}};
    if (!entry.is_object()) {
        record.error = "A profile entry of the backup manifest is not an object.";
        return record;
    }
    ManifestField<std::string> name = text_member(entry, "profile_name", "UnknownProfile");
    ManifestField<std::string> path = text_member(entry, "profile_path", "");
    ManifestField<std::optional<std::string>> data_folder = data_folder_member(entry);
    record.value.profile_name = std::move(name.value);
    record.value.profile_path = std::move(path.value);
    record.value.data_folder = std::move(data_folder.value);
    record.value.included_profile_folders = included_folders_member(entry);
    for (std::string& left_out : texts_member(entry, "left_out_by_choice")) {
        const bool known = left_out == LOOSE_FILES_NAME ||
                           std::find(PROFILE_FOLDERS.begin(), PROFILE_FOLDERS.end(), left_out) != PROFILE_FOLDERS.end();
        if (known) record.value.left_out_by_choice.push_back(std::move(left_out));
    }
    // The first failure in the record's order, as a reader taking the members one by one meets it.
    for (std::string* error : {&name.error, &path.error, &data_folder.error}) {
        if (!error->empty()) {
            record.error = std::move(*error);
            break;
        }
    }
    return record;
}

ManifestField<std::vector<ManifestField<ProfileRecord>>> source_profiles_member(const JsonValue& manifest) {
    const JsonValue* records = manifest.find("source_profiles");
    if (records == nullptr) return {};
    if (records->is_array()) {
        std::vector<ManifestField<ProfileRecord>> read;
        read.reserve(records->as_array().size());
        for (const JsonValue& entry : records->as_array()) read.push_back(profile_record(entry));
        return {.value = std::move(read)};
    }
    // Other writers have put an empty object or text where there was no profile.
    if ((records->is_object() && records->as_object().empty()) ||
        (records->is_string() && records->as_string().empty())) {
        return {};
    }
    return {.value = {}, .error = "The backup manifest's \"source_profiles\" is not a list of profiles."};
}

}  // namespace

ManifestError::ManifestError(std::string reason)
    : std::runtime_error("Could not read backup manifest."), reason_(std::move(reason)) {}

ReadManifest parse_manifest(std::string_view text) {
    JsonValue manifest;
    try {
        manifest = parse_json(text);
    } catch (const JsonError& error) {
        throw ManifestError(error.what());
    }
    if (!manifest.is_object()) throw ManifestError("It holds no JSON object.");
    return {.backup_type = text_member(manifest, "backup_type", ""),
            .created = text_member(manifest, "created", ""),
            .profile_scope = scope_member(manifest),
            .user_profile = text_member(manifest, "user_profile", ""),
            .source_profiles = source_profiles_member(manifest),
            .not_copied = texts_member(manifest, "locked_files")};
}

ReadManifest read_manifest(const Path& set_folder) {
    std::string text;
    try {
        const platform::FolderChain set(set_folder, false);
        text = read_small_file(set, path_from_text(MANIFEST_NAME), MANIFEST_LIMIT);
    } catch (const OsError& error) {
        // Said of the manifest: the reading's own words for a link speak of a copy.
        if (error.code() == platform::link_error()) {
            const OsError said(error.code(), "Will not read the manifest through a link", error.path());
            throw ManifestError(said.what());
        }
        throw ManifestError(error.what());
    }
    return parse_manifest(text);
}

}  // namespace vellmorn
