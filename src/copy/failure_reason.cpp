/*
 * Turns a caught error into a cause value, and that value into one phrase. failure_cause keeps the
 * code and any holders, and failure_reason tests the cause in a fixed order where the first match
 * wins, with the system's own message last.
 */
#include "copy/failure_reason.h"

#include "env/errors.h"
#include "env/folder_chain.h"

namespace vellmorn {

bool fails_one_file(const std::exception& error) {
    const auto* os = dynamic_cast<const std::system_error*>(&error);
    return os != nullptr && !is_out_of_space(os->code());
}

FailureCause failure_cause(const std::system_error& error) {
    FailureCause cause{.error = error.code()};
    if (const auto* held = dynamic_cast<const HeldFileError*>(&error)) cause.holders = held->holders();
    return cause;
}

std::string failure_reason(const FailureCause& cause) {
    const std::error_code code = cause.error;
    if (code == platform::link_error()) {
        if (cause.below_link.empty()) return "a link; not followed";
        return "below a link (" + path_text(cause.below_link) + "); not followed";
    }
    if (const auto own = own_reason(code)) return std::string(*own);
    // Looks the phrase up by the program's own code, so whichever code is_name_not_allowed accepts
    // reads the same.
    if (is_name_not_allowed(code)) return std::string(*own_reason(name_not_allowed_error()));
    // Tested before the general in-use line, which would otherwise hide the holders' names.
    if (!cause.holders.empty()) return "in use by " + cause.holders;
    if (is_in_use(code)) return "in use by another program";
    if (is_access_denied(code)) return "access denied";
    if (code == std::errc::not_a_directory) return "a file stands where a folder must be";
    if (code == std::errc::is_a_directory) return "a folder stands where the file must go";
    if (is_missing(code)) return "no longer there (moved or deleted during the copy)";
    return os_message(code);
}

std::string failure_reason(const std::exception& error) {
    const auto* os = dynamic_cast<const std::system_error*>(&error);
    if (os == nullptr) return error.what();
    return failure_reason(failure_cause(*os));
}

}  // namespace vellmorn
