#pragma once
// Windows Security's Controlled folder access: when it is on, programs it does not know are
// refused (access denied) when they write into the protected folders: Documents, Desktop,
// Pictures, Music, Videos and Favorites. Implemented per platform
// (controlled_folders_posix.cpp, controlled_folders_win32.cpp).

namespace vellmorn {

// Whether Controlled folder access blocks writes on this machine, as set by the user or by
// policy. False where the setting cannot be read, and on systems without it.
bool controlled_folder_access_on();

}  // namespace vellmorn
