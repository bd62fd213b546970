/*
 * Finds profiles from two sources: the folders under the users root, and the ProfileList registry
 * key, which also names profiles moved elsewhere. listed_profiles reads the key afresh on every
 * call, and the functions after it filter its entries to their own needs. Without a users root
 * machine_profiles raises, while system_users_root_of goes on to the listed profiles.
 */
#include "env/machine_profiles.h"

#include "env/environment.h"
#include "env/fs_queries.h"
#include "env/platform.h"
#include "env/profile_list_win32.h"
#include "env/profile_variables.h"
#include "env/registry_win32.h"
#include "env/text.h"

#include <algorithm>
#include <string>

namespace vellmorn {

namespace platform {

namespace {

constexpr std::wstring_view PROFILE_LIST_KEY = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

}  // namespace

// Local and domain accounts have identifiers under S-1-5-21-, cloud directory accounts under
// S-1-12-1-; a service account such as S-1-5-18 matches neither.
bool ListedProfile::is_person() const { return sid.starts_with(L"S-1-5-21-") || sid.starts_with(L"S-1-12-1-"); }

std::vector<ListedProfile> listed_profiles() {
    const Path shown(L"HKEY_LOCAL_MACHINE\\" + std::wstring(PROFILE_LIST_KEY));
    const RegistryKey list = open_key(HKEY_LOCAL_MACHINE, PROFILE_LIST_KEY, shown);
    std::vector<ListedProfile> profiles;
    if (list.get() == nullptr) return profiles;
    for (const std::wstring& sid : subkey_names(list.get(), shown)) {
        const RegistryKey entry = open_key(list.get(), sid, shown);
        if (entry.get() == nullptr) continue;
        const auto image = text_value(entry.get(), L"ProfileImagePath", shown);
        // An entry without a profile path is passed over, and the others still count.
        if (!image || image->empty()) continue;
        // The machine's own variables (%SystemDrive%) only.
        const auto path = expand_profile_variables(utf16_to_text(*image), Path());
        // No path results when a variable needs a particular user's session; such an entry is left
        // out.
        if (path) profiles.push_back({sid, path_from_text(*path)});
    }
    return profiles;
}

}  // namespace platform

std::optional<Path> get_users_root() {
    std::string root = platform::get_env("SystemDrive").value_or("C:");
    root.append("\\Users");
    Path path = path_from_text(root);
    if (!is_full_path(path)) return std::nullopt;
    return path;
}

std::vector<Path> machine_profiles() {
    const std::optional<Path> root = get_users_root();
    if (!root) {
        std::string message = "The profiles on this machine could not be found: SystemDrive is \"";
        message.append(platform::get_env("SystemDrive").value_or("")).append("\", which names no drive.");
        throw UnknownUsersRootError(message);
    }
    // The folders of the users root, and the profiles of people's accounts wherever they
    // were moved; the services' stay out.
    std::vector<Path> profiles = profiles_in(*root);
    for (const platform::ListedProfile& listed : platform::listed_profiles()) {
        const std::string name = path_name(listed.path);
        const bool system_name = std::find(EXCLUDED_SYSTEM_PROFILE_NAMES.begin(), EXCLUDED_SYSTEM_PROFILE_NAMES.end(),
                                           name) != EXCLUDED_SYSTEM_PROFILE_NAMES.end();
        // Checked against the growing list, so a folder under the users root, or one listed under
        // two identifiers, is added once.
        const bool known = std::any_of(profiles.begin(), profiles.end(),
                                       [&](const Path& profile) { return same_place(profile, listed.path); });
        // An entry can remain after its folder is gone, hence the look at the disk, made last.
        if (listed.is_person() && !system_name && !known && is_folder(listed.path)) profiles.push_back(listed.path);
    }
    return profiles;
}

std::optional<Path> system_users_root_of(const Path& profile) {
    const std::optional<Path> root = get_users_root();
    if (root && lies_inside(profile, *root)) return root;
    // A profile moved elsewhere is followed from the folder the system keeps it in.
    for (const platform::ListedProfile& listed : platform::listed_profiles()) {
        // A path inside a profile listed at D:\Homes\john gives D:\Homes.
        if (listed.is_person() && lies_inside(profile, listed.path)) return listed.path.parent_path();
    }
    return std::nullopt;
}

// Unlike machine_profiles, this applies no is_person filter, so a service account's profile counts
// too.
bool has_account_profile(const Path& profile) {
    const auto listed = platform::listed_profiles();
    return std::any_of(listed.begin(), listed.end(),
                       [&](const platform::ListedProfile& entry) { return same_place(entry.path, profile); });
}

}  // namespace vellmorn
