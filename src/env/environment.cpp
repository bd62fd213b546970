/*
 * Turns what the platform layer reports (executable, environment, home directory, folder listings)
 * into the paths and profile lists that jobs start from. The paths of the program and of the
 * current profile pass through resolve_path, while listed profiles come back unresolved, so that a
 * link is still seen as a link. An empty users_root means the machine's own profiles to both
 * get_all_user_profiles and users_root_of, so a job gives both the same value.
 */
#include "env/environment.h"

#include "env/folder_chain.h"
#include "env/folder_listing.h"
#include "env/fs_queries.h"
#include "env/machine_profiles.h"
#include "env/platform.h"
#include "env/text.h"
#include "program_identity.h"

#include <algorithm>

namespace vellmorn {

namespace fs = std::filesystem;

// With /a/link leading to /b, and no "new" in it, /a/link/new/f fails twice, leaving "f" and "new"
// in tail; /a/link then resolves to /b and the result is /b/new/f.
Path resolve_path(const Path& path) {
    std::error_code ec;
    Path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    // Walk back to the longest beginning that exists, resolve that, and put the rest
    // back as it was written.
    Path head = absolute;
    // Holds the last component first, hence the reverse walk when the path is rebuilt.
    std::vector<Path> tail;
    for (;;) {
        if (auto final = platform::final_path(head)) {
            Path result = *final;
            for (auto it = tail.rbegin(); it != tail.rend(); ++it) result /= *it;
            return result;
        }
        // A bare root is its own parent, so without this check the loop would never end.
        if (!head.has_relative_path()) return absolute;
        const Path name = head.filename();
        // A trailing separator gives an empty name; appending it later would put a stray separator
        // back.
        if (!name.empty()) tail.push_back(name);
        head = head.parent_path();
    }
}

Path get_app_path() { return resolve_path(platform::executable_path()); }

Path get_app_base_dir() { return get_app_path().parent_path(); }

Path get_current_user_profile() {
    if (const auto value = platform::get_env("USERPROFILE")) return resolve_path(path_from_text(*value));
    if (const auto home = platform::home_directory()) return resolve_path(*home);
    throw UnknownProfileError(
        "The logged-in user's profile folder could not be found: neither USERPROFILE nor a home "
        "directory is set.");
}

Path get_default_backup_location() { return get_app_base_dir(); }

Path get_user_state_folder() { return platform::local_data_folder() / std::string(APP_TITLE); }

void ensure_folder(const Path& path) { platform::create_folders(path); }

void open_folder(const Path& path) {
    if (!path_exists(path)) return;
    // An absolute path never begins with "-", so the opener cannot take it for an option.
    std::error_code ec;
    const Path absolute = fs::absolute(path, ec);
    if (ec) return;
    platform::open_in_file_manager(absolute);
}

bool runs_elevated() { return platform::is_elevated(); }

bool is_admin() { return platform::has_administrators() && runs_elevated(); }

std::vector<Path> profiles_in(const Path& users_root) {
    // A missing root gives an empty list here instead of an error from list_folder.
    if (!path_exists(users_root)) return {};
    std::vector<Path> profiles;
    for (const Path& entry : list_folder(users_root)) {
        const std::string name = path_name(entry);
        const bool excluded = std::find(EXCLUDED_SYSTEM_PROFILE_NAMES.begin(), EXCLUDED_SYSTEM_PROFILE_NAMES.end(),
                                        name) != EXCLUDED_SYSTEM_PROFILE_NAMES.end();
        if (!excluded && is_folder(entry)) profiles.push_back(entry);
    }
    return profiles;
}

std::vector<Path> get_all_user_profiles(const Path& users_root) {
    std::vector<Path> profiles = users_root.empty() ? machine_profiles() : profiles_in(users_root);
    // Lower-cased names compared as UTF-8 bytes order by code point, with no locale.
    std::stable_sort(profiles.begin(), profiles.end(), [](const Path& a, const Path& b) {
        return lower_text(path_name(a)) < lower_text(path_name(b));
    });
    return profiles;
}

std::optional<Path> users_root_of(const Path& users_root, const Path& profile) {
    if (users_root.empty()) return system_users_root_of(profile);
    // A given root is not backed up by the system's: a profile outside it yields nullopt even if
    // the system's root holds it.
    if (lies_inside(profile, users_root)) return users_root;
    return std::nullopt;
}

}  // namespace vellmorn
