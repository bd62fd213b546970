#pragma once
// The profiles Windows lists in the registry's ProfileList (HKEY_LOCAL_MACHINE, under
// SOFTWARE\Microsoft\Windows NT\CurrentVersion): one for each account that has logged on,
// wherever its folder is (profiles may be moved off C:\Users). Implemented in
// machine_profiles_win32.cpp.

#include "env/path.h"

#include <string>
#include <vector>

namespace vellmorn::platform {

struct ListedProfile {
    std::wstring sid;  // the account's security identifier
    Path path;         // ProfileImagePath with the machine's variables (%SystemDrive%) expanded
    // A person's account (S-1-5-21-..., or S-1-12-1-... from Azure AD), not a service's
    // (S-1-5-18 the system, -19 and -20 the local and network services).
    bool is_person() const;
};

// Raises OsError when the list cannot be read; none when it is not there.
std::vector<ListedProfile> listed_profiles();

}  // namespace vellmorn::platform
