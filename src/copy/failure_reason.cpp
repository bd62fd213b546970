#include "copy/failure_reason.h"

#include "env/errors.h"
#include "env/folder_chain.h"

namespace vellmorn {

namespace {

// The copy's own refusal, kept apart from every code the system gives so that its reason
// can never be mistaken for one of the system's.
class CopyRefusals final : public std::error_category {
public:
    const char* name() const noexcept override { return "copy"; }
    std::string message(int code) const override {
        return code == FOLDER_COLLISION ? "Folder names that differ only in letter case are one name here"
                                        : "Names that differ only in letter case are one name here";
    }
    static constexpr int FILE_COLLISION = 1;
    static constexpr int FOLDER_COLLISION = 2;
};

const CopyRefusals& copy_refusals() {
    static const CopyRefusals category;
    return category;
}

}  // namespace

std::error_code name_collision_error() { return {CopyRefusals::FILE_COLLISION, copy_refusals()}; }

std::error_code folder_name_collision_error() { return {CopyRefusals::FOLDER_COLLISION, copy_refusals()}; }

bool fails_one_file(const std::exception& error) {
    const auto* os = dynamic_cast<const std::system_error*>(&error);
    return os != nullptr && !is_out_of_space(os->code());
}

std::string failure_reason(const std::exception& error) {
    const auto* os = dynamic_cast<const std::system_error*>(&error);
    if (os == nullptr) return error.what();
    const std::error_code code = os->code();
    if (code == name_collision_error()) return NAME_COLLISION_REASON;
    if (code == folder_name_collision_error()) return FOLDER_NAME_COLLISION_REASON;
    if (code == platform::link_error()) return "a link; not followed";
    if (code == another_mount_error()) return "another drive is mounted here; not removed";
    if (code == not_an_ordinary_file_error()) return "not an ordinary file (a pipe, device, socket or folder)";
    if (code == oversized_file_error()) return "too large for what it should hold";
    if (code == changed_while_copied_error()) return CHANGED_WHILE_COPIED_REASON;
    if (code == online_only_error()) return ONLINE_ONLY_REASON;
    if (code == too_large_for_volume_error()) return TOO_LARGE_FOR_FAT32_REASON;
    if (code == cannot_stay_encrypted_error()) return CANNOT_STAY_ENCRYPTED_REASON;
    if (is_name_not_allowed(code)) return NAME_NOT_ALLOWED_REASON;
    if (const auto* held = dynamic_cast<const HeldFileError*>(&error); held != nullptr && !held->holders().empty()) {
        std::string reason = "in use by ";
        return reason.append(held->holders());
    }
    if (is_in_use(code)) return "in use by another program";
    if (is_access_denied(code)) return "access denied";
    if (code == std::errc::not_a_directory) return "a file stands where a folder must be";
    if (code == std::errc::is_a_directory) return "a folder stands where the file must go";
    if (is_missing(code)) return "no longer there (moved or deleted during the copy)";
    return os_message(code);
}

}  // namespace vellmorn
