#include "env/errors.h"

#include <cerrno>

namespace vellmorn {

namespace {

// Both categories carry errno values here.
bool is_errno(std::error_code code) {
    return code.category() == std::generic_category() || code.category() == std::system_category();
}

}  // namespace

OsError::OsError(std::error_code code, std::string_view action, const Path& path)
    : std::system_error(code),
      // strerror's words come with their number, which is how they are looked up here. The
      // program's own errors have none to look up: theirs would read as an errno value.
      message_(std::string(action) + ": " + os_message(code) +
               (is_errno(code) ? " (error " + std::to_string(code.value()) + ")" : "") + ": " + path_text(path)),
      path_(path) {}

std::error_code last_os_error() { return {errno, std::generic_category()}; }

bool is_out_of_space(std::error_code code) {
    return is_errno(code) && (code.value() == ENOSPC || code.value() == EDQUOT);
}

bool is_missing(std::error_code code) { return is_errno(code) && (code.value() == ENOENT || code.value() == ENOTDIR); }

bool is_access_denied(std::error_code code) {
    return is_errno(code) && (code.value() == EACCES || code.value() == EPERM);
}

bool is_in_use(std::error_code code) { return is_errno(code) && (code.value() == EBUSY || code.value() == ETXTBSY); }

bool is_name_taken(std::error_code code) { return is_errno(code) && code.value() == EEXIST; }

bool is_name_not_allowed(std::error_code code) { return code == name_not_allowed_error(); }

std::string os_message(std::error_code code) { return code.message(); }

std::optional<int> os_error_number(std::error_code code) { return code.value(); }

}  // namespace vellmorn
