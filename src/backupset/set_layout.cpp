#include "backupset/set_layout.h"

#include "env/errors.h"
#include "env/fs_queries.h"

#include <algorithm>

namespace vellmorn {

std::string set_folder_name(std::string_view prefix, const LocalTime& time) {
    return std::string(prefix) + "_" + format_folder_stamp(time);
}

Path create_backup_set(const Path& backup_root, std::string_view prefix, const LocalTime& time) {
    const Path folder = backup_root / path_from_text(set_folder_name(prefix, time));
    // The job has made the root. Two backups of one kind started within the same second
    // share the folder.
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    if (ec) throw_os_error(ec, "Could not create folder", folder);
    if (!is_folder(folder)) {
        throw_os_error(std::make_error_code(std::errc::not_a_directory), "Could not create folder", folder);
    }
    return folder;
}

std::string sanitize_profile_folder_name(const Path& profile_path) {
    std::string name = path_name(profile_path);
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

}  // namespace vellmorn
