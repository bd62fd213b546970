#include "env/machine_profiles.h"

#include "env/environment.h"
#include "env/platform.h"

#include <string>

namespace vellmorn {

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
    return profiles_in(*root);
}

std::optional<Path> system_users_root_of(const Path& profile) {
    const std::optional<Path> root = get_users_root();
    if (root && lies_inside(profile, *root)) return root;
    return std::nullopt;
}

}  // namespace vellmorn
