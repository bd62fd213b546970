/*
 * Answers from the password database. One function walks all its entries to collect homes, another
 * looks up a single user by the profile's last component. Paths are compared as text, so a home
 * written another way, through a link for instance, does not match.
 */
#include "env/machine_profiles.h"

#include "env/fs_queries.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace vellmorn {

namespace {

constexpr unsigned long FIRST_PERSON_ID = 1000;
constexpr unsigned long NOBODY_ID = 65534;

}  // namespace

// The ids are tested first, so the disk is asked only about homes that passed: 999 and 65534 fail,
// 1000 goes on.
bool is_real_user_home(unsigned long user_id, const Path& home) {
    return user_id >= FIRST_PERSON_ID && user_id != NOBODY_ID && is_full_path(home) && is_folder(home);
}

std::optional<Path> get_users_root() { return std::nullopt; }

std::vector<Path> machine_profiles() {
    std::vector<Path> homes;
    setpwent();
    while (const passwd* entry = getpwent()) {
        if (entry->pw_dir == nullptr) continue;
        // Copied at once, because the next getpwent may overwrite the entry.
        Path home = path_from_text(entry->pw_dir);
        const bool listed = std::any_of(homes.begin(), homes.end(),
                                        [&](const Path& other) { return path_text(other) == path_text(home); });
        if (!listed && is_real_user_home(entry->pw_uid, home)) homes.push_back(std::move(home));
    }
    endpwent();
    return homes;
}

std::optional<Path> system_users_root_of(const Path& profile) {
    const std::string name = path_name(profile);
    if (name.empty()) return std::nullopt;
    std::string buffer(1024, '\0');
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // ERANGE means the buffer was too small: 1024 bytes become 2048, then 4096. The strings of
    // found point into buffer, which must outlive them.
    while ((error = getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    // An error is no answer: nothing is followed then, which is never less safe.
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
    const Path home = path_from_text(found->pw_dir);
    if (!is_full_path(home) || path_text(home) != path_text(profile)) return std::nullopt;
    return home.parent_path();
}

bool has_account_profile(const Path&) { return true; }

}  // namespace vellmorn
