#include "env/errors.h"

#include <cerrno>
#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmorn {

namespace {

std::string describe(std::error_code code) {
    std::string text = code.message();
    // Windows messages end with ".\r\n"; keep one line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

OsError::OsError(std::error_code code, std::string_view action, const Path& path)
    : std::system_error(code),
      message_(std::string(action) + ": " + describe(code) + " (error " +
               std::to_string(code.value()) + "): " + path_text(path)),
      path_(path) {}

std::error_code last_os_error() {
#ifdef _WIN32
    return {static_cast<int>(GetLastError()), std::system_category()};
#else
    return {errno, std::generic_category()};
#endif
}

void throw_os_error(std::error_code code, std::string_view action, const Path& path) {
    throw OsError(code, action, path);
}

void throw_last_os_error(std::string_view action, const Path& path) {
    throw OsError(last_os_error(), action, path);
}

}  // namespace vellmorn
