#include "env/errors.h"

#include "env/text.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>

namespace vellmorn {

namespace {

struct ErrnoMapping {
    int errno_value;
    DWORD win32;
};

// The C runtime's errno values that file operations report (std::filesystem, streams) and
// the Win32 code of the same failure, so that a person reads the system's own words. A
// missing entry is "the path" rather than "the file": it may be a folder.
constexpr ErrnoMapping ERRNO_TO_WIN32[] = {
    {ENOENT, ERROR_PATH_NOT_FOUND},
    {ENOTDIR, ERROR_DIRECTORY},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    // What the system says when a folder is opened as a file.
    {EISDIR, ERROR_ACCESS_DENIED},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EBUSY, ERROR_BUSY},
    {ENOSPC, ERROR_DISK_FULL},
    {EFBIG, ERROR_FILE_TOO_LARGE},
    {EROFS, ERROR_WRITE_PROTECT},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EMLINK, ERROR_TOO_MANY_LINKS},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {EIO, ERROR_IO_DEVICE},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EBADF, ERROR_INVALID_HANDLE},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EPIPE, ERROR_BROKEN_PIPE},
    {EILSEQ, ERROR_NO_UNICODE_TRANSLATION},
    {ENOTSUP, ERROR_NOT_SUPPORTED},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {ECANCELED, ERROR_OPERATION_ABORTED},
};

// code as a Win32 code: the system's own, or the counterpart of an errno value.
std::optional<DWORD> win32_code(std::error_code code) {
    if (code.category() == std::system_category()) return static_cast<DWORD>(code.value());
    if (code.category() != std::generic_category()) return std::nullopt;
    for (const ErrnoMapping& mapping : ERRNO_TO_WIN32) {
        if (mapping.errno_value == code.value()) return mapping.win32;
    }
    return std::nullopt;
}

// The system's message for a Win32 code (or an HRESULT) in the user's language.
std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0) {
        // No words for it: the code is all there is to look up.
        char number[32];
        std::snprintf(number, sizeof number, code > 0xFFFF ? "0x%08lX" : "%lu", static_cast<unsigned long>(code));
        return std::string("Windows error ") + number;
    }
    std::wstring text(buffer, length);
    LocalFree(buffer);
    return utf16_to_text(text);
}

// Keeps one line: the system's messages end with ".\r\n" and a few break lines inside.
std::string one_line(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c != '\r') line.push_back(c == '\n' ? ' ' : c);
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
    return line;
}

}  // namespace

OsError::OsError(std::error_code code, std::string_view action, const Path& path)
    : std::system_error(code),
      // Windows' own messages stand alone; no number of another system beside them.
      message_(std::string(action) + ": " + os_message(code) + ": " + path_text(path)),
      path_(path) {}

std::error_code last_os_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

// The system's own calls report Win32 codes; the C runtime's report errno values.
bool is_out_of_space(std::error_code code) {
    if (code.category() == std::system_category()) {
        return code.value() == ERROR_DISK_FULL || code.value() == ERROR_HANDLE_DISK_FULL;
    }
    return code.category() == std::generic_category() && code.value() == ENOSPC;
}

bool is_missing(std::error_code code) {
    if (code.category() == std::system_category()) {
        return code.value() == ERROR_FILE_NOT_FOUND || code.value() == ERROR_PATH_NOT_FOUND;
    }
    return code.category() == std::generic_category() && (code.value() == ENOENT || code.value() == ENOTDIR);
}

bool is_access_denied(std::error_code code) {
    if (code.category() == std::system_category()) return code.value() == ERROR_ACCESS_DENIED;
    return code.category() == std::generic_category() && (code.value() == EACCES || code.value() == EPERM);
}

bool is_name_not_allowed(std::error_code code) {
    return code == name_not_allowed_error() ||
           (code.category() == std::system_category() && code.value() == ERROR_INVALID_NAME);
}

bool is_name_taken(std::error_code code) {
    if (code.category() == std::system_category()) {
        return code.value() == ERROR_FILE_EXISTS || code.value() == ERROR_ALREADY_EXISTS;
    }
    return code.category() == std::generic_category() && code.value() == EEXIST;
}

bool is_in_use(std::error_code code) {
    if (code.category() == std::system_category()) {
        return code.value() == ERROR_SHARING_VIOLATION || code.value() == ERROR_LOCK_VIOLATION;
    }
    return code.category() == std::generic_category() && (code.value() == EBUSY || code.value() == ETXTBSY);
}

std::string os_message(std::error_code code) {
    if (const auto win32 = win32_code(code)) return one_line(system_message(*win32));
    // The program's own codes, and an errno value without a counterpart: the words alone.
    return one_line(code.message());
}

std::optional<int> os_error_number(std::error_code code) {
    if (code.category() == std::generic_category()) {
        const auto win32 = win32_code(code);
        if (!win32) return std::nullopt;
        return static_cast<int>(*win32);
    }
    return code.value();
}

}  // namespace vellmorn
