#include "env/errors.h"

namespace vellmorn {

namespace {

class EntryKindCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "entry kind"; }
    std::string message(int) const override { return "Not an ordinary file (a pipe, device, socket or folder)"; }
};

class SizeCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "size"; }
    std::string message(int) const override { return "The file is too large for what it should hold"; }
};

class MountCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "mount"; }
    std::string message(int) const override { return "Another drive is mounted here"; }
};

class NameCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "name"; }
    std::string message(int) const override { return "The destination cannot hold this name"; }
};

class ChangeCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "change"; }
    std::string message(int) const override { return "The file changed while it was copied"; }
};

// What this program will not copy although the system would.
class RefusalCategory final : public std::error_category {
public:
    static constexpr int ONLINE_ONLY = 1;
    static constexpr int TOO_LARGE = 2;
    static constexpr int ENCRYPTED = 3;
    const char* name() const noexcept override { return "refusal"; }
    std::string message(int code) const override {
        switch (code) {
            case ONLINE_ONLY:
                return "The file's data is only in the cloud; reading it would download it";
            case TOO_LARGE:
                return "The file is larger than the destination's file system holds";
            default:
                return "The file is encrypted and the destination cannot keep it encrypted";
        }
    }
};

const RefusalCategory& refusals() {
    static const RefusalCategory category;
    return category;
}

}  // namespace

std::error_code online_only_error() { return {RefusalCategory::ONLINE_ONLY, refusals()}; }

std::error_code too_large_for_volume_error() { return {RefusalCategory::TOO_LARGE, refusals()}; }

std::error_code cannot_stay_encrypted_error() { return {RefusalCategory::ENCRYPTED, refusals()}; }

std::error_code not_an_ordinary_file_error() {
    static const EntryKindCategory category;
    return {1, category};
}

std::error_code oversized_file_error() {
    static const SizeCategory category;
    return {1, category};
}

std::error_code another_mount_error() {
    static const MountCategory category;
    return {1, category};
}

std::error_code name_not_allowed_error() {
    static const NameCategory category;
    return {1, category};
}

std::error_code changed_while_copied_error() {
    static const ChangeCategory category;
    return {1, category};
}

void throw_os_error(std::error_code code, std::string_view action, const Path& path) {
    throw OsError(code, action, path);
}

void throw_last_os_error(std::string_view action, const Path& path) { throw OsError(last_os_error(), action, path); }

void throw_os_error(std::error_code code, std::string_view action, const PathOnDemand& path) {
    throw OsError(code, action, path.path());
}

void throw_last_os_error(std::string_view action, const PathOnDemand& path) {
    const std::error_code code = last_os_error();
    throw OsError(code, action, path.path());
}

}  // namespace vellmorn
