#include "env/drive_volume.h"

#include "env/text.h"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace vellmorn {

namespace {

bool is_drive_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The root of the drive letter that the path starts with ("E:\"); nullopt for a network
// path, a path relative to the current folder or to a drive's current folder ("E:folder").
std::optional<std::wstring> drive_root(const Path& path) {
    const std::wstring& text = path.native();
    if (text.size() < 3 || !is_drive_letter(text[0]) || text[1] != L':' || (text[2] != L'\\' && text[2] != L'/')) {
        return std::nullopt;
    }
    return std::wstring{text[0], L':', L'\\'};
}

bool is_drive_root(std::wstring_view mount) {
    return mount.size() == 3 && is_drive_letter(mount[0]) && mount[1] == L':' && mount[2] == L'\\';
}

}  // namespace

std::optional<std::string> drive_volume_of(const Path& path) {
    const std::optional<std::wstring> root = drive_root(path);
    if (!root) return std::nullopt;
    // A network drive's letter stands for a share, which has no volume here; a letter
    // without a drive has nothing to name.
    const UINT type = GetDriveTypeW(root->c_str());
    if (type == DRIVE_REMOTE || type == DRIVE_NO_ROOT_DIR) return std::nullopt;
    // "\\?\Volume{GUID}\" is 49 characters with its end.
    WCHAR volume[MAX_PATH];
    if (!GetVolumeNameForVolumeMountPointW(root->c_str(), volume, MAX_PATH)) return std::nullopt;
    return utf16_to_text(volume);
}

std::optional<Path> on_drive_now(const std::string& volume, const Path& path) {
    if (!drive_root(path)) return std::nullopt;
    const std::wstring name = text_to_utf16(volume);
    // The places where the volume is mounted now, one after another, each ended by a zero,
    // and a zero after the last.
    std::vector<WCHAR> mounts(MAX_PATH);
    DWORD needed = 0;
    while (!GetVolumePathNamesForVolumeNameW(name.c_str(), mounts.data(), static_cast<DWORD>(mounts.size()), &needed)) {
        // A volume not connected, or no volume's name at all: the drive is not here now.
        if (GetLastError() != ERROR_MORE_DATA || needed <= mounts.size()) return std::nullopt;
        mounts.resize(needed);
    }
    for (const WCHAR* mount = mounts.data(); *mount != L'\0'; mount += std::wcslen(mount) + 1) {
        if (is_drive_root(mount)) return Path(std::wstring(mount) + path.native().substr(3));
    }
    // Mounted in folders only, under no letter.
    return std::nullopt;
}

}  // namespace vellmorn
