/*
 * Owns the HANDLE that open_for_reading gives: checks it before keeping it, and closes it on
 * destruction.
 */
#include "env/file_reading.h"

#include "env/errors.h"
#include "env/win32_files.h"

#include <windows.h>

namespace vellmorn {

ReadOnlyFile::ReadOnlyFile(const platform::FolderChain& folder, const Path& name)
    : folder_(folder.path_text().as_top()), name_(name) {
    adopt(platform::open_for_reading(folder, name));
}

void ReadOnlyFile::adopt(std::intptr_t handle) {
    const HANDLE file = reinterpret_cast<HANDLE>(handle);
    FILE_ATTRIBUTE_TAG_INFO info{};
    const bool read = GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info) != FALSE;
    // A reparse point alone is no reason to refuse: only tags that stand for another name, such as
    // symbolic links and junctions, are.
    if (!read || (info.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0 ||
        ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(info.ReparseTag))) {
        // Taken before CloseHandle, which may change the thread's last error.
        const std::error_code error = read ? platform::windows_error(ERROR_ACCESS_DENIED) : last_os_error();
        // The destructor does not run when the constructor throws, so the handle is closed here.
        CloseHandle(file);
        throw_os_error(error, "Could not read file", PathOnDemand(folder_, name_));
    }
    handle_ = handle;
}

ReadOnlyFile::~ReadOnlyFile() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

}  // namespace vellmorn
