#pragma once
// A profile entered in the registry's ProfileList for the length of a test, as Windows
// enters the profile of an account at its first logon (Windows tests only; Wine keeps a
// real registry).

#include "env/path.h"

#include <string>

namespace vellmorn::testing {

class ProfileListEntry {
public:
    // Raises std::runtime_error when the entry cannot be made.
    ProfileListEntry(const std::wstring& sid, const Path& path);
    ~ProfileListEntry();
    ProfileListEntry(const ProfileListEntry&) = delete;
    ProfileListEntry& operator=(const ProfileListEntry&) = delete;

private:
    std::wstring key_;
};

}  // namespace vellmorn::testing
