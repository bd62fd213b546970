/*
 * Writes a mount point reparse buffer by hand and attaches it to an existing folder with one
 * control call. A folder that cannot be opened and a refused call both give false.
 */
#include "support/junction.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

namespace vellmorn::testing {

bool make_junction(const Path& junction, const Path& target) {
    // The reparse point flag opens the folder itself, not what an existing link there leads to.
    const HANDLE folder = CreateFileW(junction.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    const std::wstring substitute = L"\\??\\" + target.native();
    const std::wstring print = target.native();
    const WORD substitute_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    const WORD print_bytes = static_cast<WORD>(print.size() * sizeof(wchar_t));
    // The mount point layout: tag, data length, reserved, then four offsets and lengths
    // and the two names, each followed by a null character.
    const std::size_t path_bytes = substitute_bytes + print_bytes + 2 * sizeof(wchar_t);
    // For the target C:\t the names take 16 and 8 bytes, so path_bytes is 28, the data length 36
    // and the buffer 44. The print name is at offset 18 among the names, byte 34 of the buffer.
    // Zero filling supplies both null characters.
    std::vector<char> buffer(8 + 8 + path_bytes, 0);
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    const WORD header[6] = {static_cast<WORD>(8 + path_bytes),
                            0,
                            0,
                            substitute_bytes,
                            static_cast<WORD>(substitute_bytes + sizeof(wchar_t)),
                            print_bytes};
    std::memcpy(buffer.data(), &tag, sizeof(tag));
    std::memcpy(buffer.data() + 4, header, sizeof(header));
    std::memcpy(buffer.data() + 16, substitute.c_str(), substitute_bytes);
    std::memcpy(buffer.data() + 16 + substitute_bytes + sizeof(wchar_t), print.c_str(), print_bytes);
    DWORD returned = 0;
    const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      nullptr, 0, &returned, nullptr) != FALSE;
    CloseHandle(folder);
    return made;
}

}  // namespace vellmorn::testing
