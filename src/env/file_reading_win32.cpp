#include "env/file_reading.h"

#include "env/errors.h"
#include "env/win32_files.h"

#include <windows.h>

#include <algorithm>

namespace vellmorn {

ReadOnlyFile::ReadOnlyFile(const platform::FolderChain& folder, const Path& name)
    : folder_(folder.path_text().as_top()), name_(name) {
    adopt(platform::open_for_reading(folder, name));
}

void ReadOnlyFile::adopt(std::intptr_t handle) {
    const HANDLE file = reinterpret_cast<HANDLE>(handle);
    FILE_ATTRIBUTE_TAG_INFO info{};
    const bool read = GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info) != FALSE;
    if (!read || (info.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0 ||
        ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(info.ReparseTag))) {
        const std::error_code error = read ? platform::windows_error(ERROR_ACCESS_DENIED) : last_os_error();
        CloseHandle(file);
        throw_os_error(error, "Could not read file", PathOnDemand(folder_, name_));
    }
    handle_ = handle;
}

ReadOnlyFile::~ReadOnlyFile() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

std::size_t ReadOnlyFile::read(std::span<std::byte> buffer) {
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer.data(), wanted, &count, nullptr)) {
        throw_last_os_error("Could not read file", PathOnDemand(folder_, name_));
    }
    return count;
}

}  // namespace vellmorn
