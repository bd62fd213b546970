#include "env/ownership.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace vellmorn {

namespace {

// File systems whose owners and permission bits are the mount's, not the files': FAT,
// exFAT, NTFS, Windows shares, and FUSE (where exFAT and NTFS drives are mounted too).
bool keeps_permissions(const Path& folder) {
    struct statfs info {};
    if (statfs(folder.c_str(), &info) != 0) return true;
    switch (static_cast<std::uint32_t>(info.f_type)) {
        case 0x4d44:      // FAT
        case 0x2011bab0:  // exFAT
        case 0x5346544e:  // NTFS
        case 0x7366746e:  // NTFS (ntfs3)
        case 0x65735546:  // FUSE
        case 0x517b:      // SMB
        case 0xff534d42:  // CIFS
        case 0xfe534d42:  // SMB2
            return false;
        default:
            return true;
    }
}

bool user_exists(std::uint32_t id) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    return getpwuid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

bool group_exists(std::uint32_t id) {
    struct group entry {};
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    return getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

}  // namespace

struct Ownership::Rule {
    std::uint32_t writer = geteuid();
    std::uint32_t writer_group = getegid();
    bool as_root = writer == 0;
    bool restore = false;
    bool source_modes_kept = true;
    std::optional<Owner> profile_owner;
    std::uint32_t denied = 0;  // the bits the profile folder denies its group and others
    std::atomic<bool> refused{false};

    // Each id is looked up once: the password database may be a network service.
    std::mutex mutex;
    std::map<std::uint32_t, bool> users;
    std::map<std::uint32_t, bool> groups;

    bool known(std::map<std::uint32_t, bool>& seen, std::uint32_t id, bool (*look_up)(std::uint32_t)) {
        const std::lock_guard lock(mutex);
        const auto found = seen.find(id);
        if (found != seen.end()) return found->second;
        return seen.emplace(id, look_up(id)).first->second;
    }

    // Root in a set is no owner to give a user's file: it is what a copy made as root
    // without keeping owners leaves.
    std::optional<Owner> restored_owner(const Owner& source) {
        if (!source_modes_kept || source.user == 0 || !known(users, source.user, user_exists)) return profile_owner;
        if (known(groups, source.group, group_exists) || !profile_owner) return source;
        return Owner{source.user, profile_owner->group};
    }
};

Ownership Ownership::kept() { return Ownership(std::make_shared<Rule>()); }

Ownership Ownership::into_profile(const Path& profile, const Path& set) {
    auto rule = std::make_shared<Rule>();
    rule->restore = true;
    rule->source_modes_kept = keeps_permissions(set);
    struct stat info {};
    if (lstat(profile.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        rule->profile_owner = Owner{info.st_uid, info.st_gid};
        rule->denied = ~info.st_mode & 077;
    }
    return Ownership(std::move(rule));
}

GivenOwnership Ownership::given(const Owner& source, std::uint32_t source_mode, bool folder) const {
    GivenOwnership given{.owner = std::nullopt, .mode = source_mode & 07777, .from_source = true};
    if (rule_->restore && !rule_->source_modes_kept) {
        given.mode = (folder ? 0755U : 0644U) & ~rule_->denied;
        given.from_source = false;
    }
    if (rule_->as_root && !owners_skipped()) given.owner = rule_->restore ? rule_->restored_owner(source) : source;
    given.writers_own = given.owner && given.owner->user == rule_->writer && given.owner->group == rule_->writer_group;
    if (folder) given.mode |= S_IRWXU;
    return given;
}

void Ownership::owners_refused() const { rule_->refused = true; }

bool Ownership::owners_skipped() const { return rule_->refused; }

}  // namespace vellmorn
