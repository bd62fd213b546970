#include "backupset/set_layout.h"

#include "backupset/manifest.h"
#include "env/errors.h"
#include "env/platform.h"

#include <algorithm>
#include <cctype>

namespace vellmorn {

std::string set_folder_name(std::string_view prefix, const LocalTime& time) {
    return std::string(prefix) + "_" + format_folder_stamp(time);
}

namespace {

// Only guards against a folder crowded with taken names; real collisions need a few.
constexpr int MAX_FOLDER_NAME_ATTEMPTS = 1000;

// Creates parent / name, or the first of name_2, name_3, ... that no entry holds yet. The
// folder is made by this call alone, never reused: whatever stands under a name (a folder,
// a file, a link, or on a case-insensitive file system a name differing only in case) is
// passed over.
Path create_new_folder(const Path& parent, const std::string& name, bool owner_only = false) {
    for (int number = 1; number <= MAX_FOLDER_NAME_ATTEMPTS; ++number) {
        const Path folder = parent / path_from_text(number == 1 ? name : name + "_" + std::to_string(number));
        if (platform::create_folder(folder, owner_only)) return folder;
    }
    throw_os_error(std::make_error_code(std::errc::file_exists), "Could not create folder",
                   parent / path_from_text(name));
}

}  // namespace

Path create_backup_set(const Path& backup_root, std::string_view prefix, const LocalTime& time, bool owner_only) {
    // The job has made the root.
    return create_new_folder(backup_root, set_folder_name(prefix, time), owner_only);
}

std::string sanitize_profile_folder_name(const Path& profile_path) {
    std::string name = path_name(profile_path);
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

Path profile_data_in_set(const ProfileRecord& record) {
    const std::string data_folder =
        record.data_folder ? *record.data_folder : sanitize_profile_folder_name(path_from_text(record.profile_path));
    return path_from_text(PROFILES_DIR) / path_from_text(data_folder);
}

Path create_profile_data_folder(const Path& profiles_folder, const Path& profile_path) {
    return create_new_folder(profiles_folder, sanitize_profile_folder_name(profile_path));
}

std::optional<SetFolderName> parse_set_folder_name(std::string_view name) {
    // The stamp's shape: digits where "2025-03-07_14-05-09" has them.
    constexpr std::string_view STAMP_SHAPE = "0000-00-00_00-00-00";
    for (const std::string_view prefix : {PROFILE_BACKUP_PREFIX, ALL_PROFILES_BACKUP_PREFIX, CHROME_BACKUP_PREFIX}) {
        if (!name.starts_with(prefix) || name.substr(prefix.size(), 1) != "_") continue;
        const std::string_view rest = name.substr(prefix.size() + 1);
        if (rest.size() < STAMP_SHAPE.size()) continue;
        bool shaped = true;
        for (std::size_t i = 0; i < STAMP_SHAPE.size(); ++i) {
            const bool digit = std::isdigit(static_cast<unsigned char>(rest[i])) != 0;
            shaped = shaped && (STAMP_SHAPE[i] == '0' ? digit : rest[i] == STAMP_SHAPE[i]);
        }
        const std::string_view number = rest.substr(STAMP_SHAPE.size());
        const bool numbered = number.empty() || (number.size() > 1 && number[0] == '_' &&
                                                 std::all_of(number.begin() + 1, number.end(), [](char c) {
                                                     return std::isdigit(static_cast<unsigned char>(c)) != 0;
                                                 }));
        if (shaped && numbered) return SetFolderName{prefix, rest.substr(0, STAMP_SHAPE.size())};
    }
    return std::nullopt;
}

bool is_plain_folder_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    const Path path = path_from_text(name);
    // Normalisation leaves a single name as it is; the name is then the whole path.
    return path_text(path) == name && path.filename() == path;
}

}  // namespace vellmorn
