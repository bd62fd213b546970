#include "env/owners.h"

#include "env/file_descriptor_posix.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace vellmorn {

namespace {

// A folder on the way to a user's folder: only that user or root may change what it holds,
// or, with the sticky bit, root owns it and no one but an entry's owner may rename that entry.
bool closed_to_others(const struct stat& info, uid_t user) {
    if (info.st_uid != user && info.st_uid != 0) return false;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    return (info.st_mode & S_ISVTX) != 0 && info.st_uid == 0;
}

// The account that signed in, when root runs the program through sudo.
std::optional<uid_t> sudo_user() {
    const char* text = std::getenv("SUDO_UID");
    if (text == nullptr || *text == '\0') return std::nullopt;
    char* end = nullptr;
    const unsigned long id = std::strtoul(text, &end, 10);
    if (*end != '\0') return std::nullopt;
    return static_cast<uid_t>(id);
}

std::string account_name(uid_t id) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr) {
        return found->pw_name;
    }
    return "user " + std::to_string(id);
}

}  // namespace

bool belongs_to_profile_user(const Path& profile, const Path& place) {
    struct stat info {};
    if (lstat(profile.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid == 0) return false;
    const uid_t user = info.st_uid;
    if (!place.is_absolute()) return false;
    platform::FileDescriptor folder(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return false;
    for (const Path& name : place.relative_path()) {
        if (fstat(folder.get(), &info) != 0 || !closed_to_others(info, user)) return false;
        if (name == "..") return false;
        if (name.empty() || name == ".") continue;
        const int next = openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // Not made yet: what a job makes there lies in the last folder found, which must be the user's.
            return errno == ENOENT && info.st_uid == user;
        }
        folder = platform::FileDescriptor(next);
    }
    return fstat(folder.get(), &info) == 0 && info.st_uid == user;
}

EntryOwner entry_owner(const Path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return {};
    const uid_t owner = info.st_uid;
    if (owner == 0 || owner == geteuid()) return {.vouched = true, .other_account = ""};
    if (owner == getuid() || owner == sudo_user()) return {};
    return {.vouched = false, .other_account = account_name(owner)};
}

}  // namespace vellmorn
