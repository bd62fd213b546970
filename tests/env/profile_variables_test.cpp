/*
 * Checks that variables in a folder setting are expanded for the profile asked about, or that the
 * whole value is refused. The profile's path replaces %USERPROFILE%, and machine-wide variables
 * come from the environment, which the tests set for their own length.
 */
#include "env/profile_variables.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

namespace vellmorn {
namespace {

using testing::ScopedEnv;

TEST(ProfileVariables, ExpandsForTheProfilesUserOrNotAtAll) {
    ScopedEnv drive("SystemDrive", "E:");
    // Set on purpose: an expansion that took the running user's value would return text here
    // instead of nothing.
    ScopedEnv app_data("APPDATA", "not this user's");
    const Path profile = path_from_text("C:/Users/bob");
    const std::string bob = path_text(profile);
    const struct {
        const char* value;
        std::optional<std::string> expanded;
    } cases[] = {
        {"%USERPROFILE%\\Documents", bob + "\\Documents"},
        {"%userprofile%\\OneDrive\\Desktop", bob + "\\OneDrive\\Desktop"},
        {"D:\\Docs", "D:\\Docs"},
        {"%SystemDrive%\\Data\\%USERPROFILE%", "E:\\Data\\" + bob},
        {"100% mine", "100% mine"},  // a "%" without its pair stays
        {"", ""},
        // Only bob's own session knows these.
        {"%APPDATA%\\Docs", std::nullopt},
        {"%OneDrive%\\Documents", std::nullopt},
        {"%HOMEDRIVE%%HOMEPATH%\\Documents", std::nullopt},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(expand_profile_variables(test.value, profile), test.expanded) << test.value;
    }
}

TEST(ProfileVariables, AMachineVariableThatIsNotSetExpandsToNothingKnown) {
    // The value is refused as a whole; an empty replacement would leave "\Docs", a different
    // place.
    ScopedEnv data("ProgramData", std::nullopt);
    EXPECT_EQ(expand_profile_variables("%ProgramData%\\Docs", path_from_text("C:/Users/bob")), std::nullopt);
}

}  // namespace
}  // namespace vellmorn
