#pragma once
// What the Windows platform files share: an owned handle, error codes, the identity of an
// open file, the long form of paths, and the attributes a copy carries over.

#include "env/file_id.h"
#include "env/path.h"
#include "env/volume_facts.h"

#include <windows.h>

#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vellmorn::platform {

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
    Handle& operator=(Handle&&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

inline std::error_code windows_error(DWORD code) { return {static_cast<int>(code), std::system_category()}; }

// The identity of the open file or folder: its 128-bit file id where the file system gives
// one, else its 64-bit index. nullopt when neither can be read.
std::optional<FileId> id_of_handle(HANDLE handle);

// The facts of the volume that holds the open folder at path (long form), as the system
// gives them; where it tells nothing, a file system of no name, without limits, that keeps
// nothing encrypted.
VolumeFacts volume_facts_of_handle(HANDLE folder, const std::wstring& path);

// The security identifier of the account the process runs as (its token's user), as the
// bytes of a SID; nullopt when the token cannot be read. Defined in
// session_account_win32.cpp.
std::optional<std::vector<unsigned char>> process_user_sid();

// The absolute, extended-length form of path (\\?\C:\..., \\?\UNC\server\share\...), which
// the system takes past 260 characters without any system-wide setting.
std::wstring long_path(const Path& path);

// The attributes that the system's file copy carries over, and so does a copy that keeps a
// file in place (file_data.h) or makes a folder.
inline constexpr DWORD COPIED_ATTRIBUTES = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace vellmorn::platform
