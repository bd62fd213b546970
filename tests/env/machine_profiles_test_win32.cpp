// Every profile as Windows lists it, read from Wine's real registry: a profile moved off
// C:\Users is found, a service's is not.

#include "env/environment.h"
#include "env/machine_profiles.h"
#include "support/profile_list_entry.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace vellmorn {
namespace {

using testing::ProfileListEntry;
using testing::TempDir;

bool holds(const std::vector<Path>& profiles, const Path& profile) {
    return std::any_of(profiles.begin(), profiles.end(), [&](const Path& p) { return same_place(p, profile); });
}

TEST(ProfileList, APersonsProfileOutsideTheUsersFolderIsFoundAndAServicesIsNot) {
    // Outside C:\users, where the system's temporary folder lies.
    TempDir dir(Path(L"C:\\"));
    const Path profiles = dir / "Profiles";
    struct Case {
        const wchar_t* sid;
        const char* folder;
        bool exists;
        bool found;
    };
    const Case cases[] = {
        {L"S-1-5-21-1111-2222-3333-1001", "mary", true, true},
        {L"S-1-12-1-1111-2222-3333-4444", "azure", true, true},
        {L"S-1-5-20", "NetworkService", true, false},
        {L"S-1-5-21-1111-2222-3333-1002", "gone", false, false},
        {L"S-1-5-21-1111-2222-3333-1003", "defaultuser0", true, false},
    };
    std::vector<std::unique_ptr<ProfileListEntry>> entries;
    for (const Case& c : cases) {
        if (c.exists) std::filesystem::create_directories(profiles / c.folder);
        entries.push_back(std::make_unique<ProfileListEntry>(c.sid, profiles / c.folder));
    }
    const std::vector<Path> found = get_all_user_profiles({});
    for (const Case& c : cases) {
        EXPECT_EQ(c.found, holds(found, profiles / c.folder)) << c.folder;
        EXPECT_TRUE(has_account_profile(profiles / c.folder)) << c.folder;
    }
    // The users folder's own profiles are still there.
    EXPECT_TRUE(holds(found, get_current_user_profile()));
    EXPECT_EQ(profiles, system_users_root_of(profiles / "mary"));
    EXPECT_FALSE(has_account_profile(profiles / "nobody"));
    entries.clear();
    EXPECT_FALSE(holds(get_all_user_profiles({}), profiles / "mary"));
}

}  // namespace
}  // namespace vellmorn
