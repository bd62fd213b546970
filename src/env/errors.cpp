#include "env/errors.h"

#include <cerrno>
#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmorn {

std::string os_message(std::error_code code) {
    std::string text = code.message();
    // Windows messages end with ".\r\n"; keep one line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

OsError::OsError(std::error_code code, std::string_view action, const Path& path)
    : std::system_error(code),
      message_(std::string(action) + ": " + os_message(code) + " (error " + std::to_string(code.value()) +
               "): " + path_text(path)),
      path_(path) {}

std::error_code last_os_error() {
#ifdef _WIN32
    return {static_cast<int>(GetLastError()), std::system_category()};
#else
    return {errno, std::generic_category()};
#endif
}

bool is_out_of_space(std::error_code code) {
#ifdef _WIN32
    // The system's own calls report Win32 codes; the C runtime's report errno values.
    if (code.category() == std::system_category()) {
        return code.value() == ERROR_DISK_FULL || code.value() == ERROR_HANDLE_DISK_FULL;
    }
    return code.category() == std::generic_category() && code.value() == ENOSPC;
#else
    // Both categories carry errno values here.
    if (code.category() != std::generic_category() && code.category() != std::system_category()) return false;
    return code.value() == ENOSPC || code.value() == EDQUOT;
#endif
}

bool is_missing(std::error_code code) {
#ifdef _WIN32
    if (code.category() == std::system_category()) {
        return code.value() == ERROR_FILE_NOT_FOUND || code.value() == ERROR_PATH_NOT_FOUND;
    }
#endif
    if (code.category() != std::generic_category() && code.category() != std::system_category()) return false;
    return code.value() == ENOENT || code.value() == ENOTDIR;
}

namespace {

class EntryKindCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "entry kind"; }
    std::string message(int) const override { return "Not an ordinary file (a pipe, device, socket or folder)"; }
};

// Whether code carries an errno value: the C library's, or on POSIX the system's too.
bool is_errno(std::error_code code) {
#ifdef _WIN32
    return code.category() == std::generic_category();
#else
    return code.category() == std::generic_category() || code.category() == std::system_category();
#endif
}

}  // namespace

std::error_code not_an_ordinary_file_error() {
    static const EntryKindCategory category;
    return {1, category};
}

bool is_access_denied(std::error_code code) {
#ifdef _WIN32
    if (code.category() == std::system_category()) return code.value() == ERROR_ACCESS_DENIED;
#endif
    return is_errno(code) && (code.value() == EACCES || code.value() == EPERM);
}

bool is_name_taken(std::error_code code) {
#ifdef _WIN32
    if (code.category() == std::system_category()) {
        return code.value() == ERROR_FILE_EXISTS || code.value() == ERROR_ALREADY_EXISTS;
    }
#endif
    return is_errno(code) && code.value() == EEXIST;
}

bool is_in_use(std::error_code code) {
#ifdef _WIN32
    if (code.category() == std::system_category()) {
        return code.value() == ERROR_SHARING_VIOLATION || code.value() == ERROR_LOCK_VIOLATION;
    }
#endif
    return is_errno(code) && (code.value() == EBUSY || code.value() == ETXTBSY);
}

void throw_os_error(std::error_code code, std::string_view action, const Path& path) {
    throw OsError(code, action, path);
}

void throw_last_os_error(std::string_view action, const Path& path) { throw OsError(last_os_error(), action, path); }

}  // namespace vellmorn
