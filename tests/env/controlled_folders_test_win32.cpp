// Controlled folder access is read from the registry as Windows Security and a policy set
// it. The test writes the settings itself, so it runs only under Wine: on a real Windows it
// would change the machine's security settings.

#include "env/controlled_folders.h"
#include "support/wine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

namespace vellmorn {
namespace {

constexpr const wchar_t* USER_KEY =
    L"SOFTWARE\\Microsoft\\Windows Defender\\Windows Defender Exploit Guard\\Controlled Folder Access";
constexpr const wchar_t* POLICY_KEY =
    L"SOFTWARE\\Policies\\Microsoft\\Windows Defender\\Windows Defender Exploit Guard\\Controlled Folder Access";
constexpr const wchar_t* VALUE = L"EnableControlledFolderAccess";

void set(const wchar_t* key, std::optional<DWORD> value) {
    if (!value) {
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key, VALUE);
        return;
    }
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, VALUE, REG_DWORD, &*value, sizeof(DWORD)));
}

TEST(ControlledFolders, OnOnlyWhenSetToBlockAndAPolicyOverridesTheUser) {
    if (!testing::running_under_wine()) GTEST_SKIP() << "would change this machine's security settings";
    struct Case {
        std::optional<DWORD> user;
        std::optional<DWORD> policy;
        bool on;
    };
    for (const Case& c : {Case{std::nullopt, std::nullopt, false}, Case{1, std::nullopt, true},
                          Case{2, std::nullopt, false}, Case{0, std::nullopt, false}, Case{1, 0, false},
                          Case{0, 1, true}}) {
        SCOPED_TRACE(::testing::Message() << "user " << (c.user ? int(*c.user) : -1) << ", policy "
                                        << (c.policy ? int(*c.policy) : -1));
        set(USER_KEY, c.user);
        set(POLICY_KEY, c.policy);
        EXPECT_EQ(c.on, controlled_folder_access_on());
    }
    set(USER_KEY, std::nullopt);
    set(POLICY_KEY, std::nullopt);
}

}  // namespace
}  // namespace vellmorn
