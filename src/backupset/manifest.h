#pragma once
// The manifest of a backup set: what each kind of backup writes (manifest_reader.h reads it).

#include "backupset/json_value.h"
#include "backupset/local_time.h"
#include "backupset/profile_scope.h"
#include "env/path.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellmorn {

#ifdef _WIN32
inline constexpr std::string_view MANIFEST_LINE_END = "\r\n";
#else
inline constexpr std::string_view MANIFEST_LINE_END = "\n";
#endif

// The name the loose files of a profile go by where items are listed by name: in
// "left_out_by_choice", in --folders and in the window's settings.
inline constexpr std::string_view LOOSE_FILES_NAME = "LooseFiles";

struct ProfileRecord {
    std::string profile_name;
    std::string profile_path;
    std::vector<std::string> included_profile_folders;
    std::vector<std::string> included_loose_files;
    // Set when the profile's data folder in the set is not its sanitized name (an earlier
    // profile of the set took that name); written last in the record, as "data_folder",
    // and only then, so readers that know only the other members still read the record.
    std::optional<std::string> data_folder = std::nullopt;
    // Where each folder copied was taken from, by name, in the order copied: written last, as
    // "profile_folder_paths", and only when a folder was not at its usual place in the profile.
    std::vector<std::pair<std::string, std::string>> profile_folder_paths = {};
    // What the person chose not to back up: folder names and "LooseFiles", in that order.
    // Written last, as "left_out_by_choice", and only when something was.
    std::vector<std::string> left_out_by_choice = {};

    friend bool operator==(const ProfileRecord&, const ProfileRecord&) = default;
};

struct ProfileManifest {
    ProfileScope profile_scope = ProfileScope::current;
    LocalTime created;
    std::vector<ProfileRecord> source_profiles;
    std::vector<std::string> locked_files;
};

struct ChromeManifest {
    LocalTime created;
    std::string user_profile;
    std::vector<std::string> locked_files;
    // What the copy left out, as the Chrome rules name it; written sorted.
    std::vector<std::string> chrome_excluded_dir_names;
    std::vector<std::string> chrome_excluded_file_names;
    std::vector<std::string> chrome_excluded_file_extensions;
};

// The JSON objects with their keys in the fixed order.
JsonValue manifest_json(const ProfileManifest& manifest);
JsonValue manifest_json(const ChromeManifest& manifest);

// Writes set_folder / MANIFEST_NAME through a temporary file renamed into place, so a
// failed write leaves no manifest. Raises OsError on failure.
void write_manifest(const Path& set_folder, const JsonValue& manifest);

}  // namespace vellmorn
