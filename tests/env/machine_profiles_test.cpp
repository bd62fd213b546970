// Where the system keeps the machine's profiles: the users root on Windows, the password
// database's homes of real users elsewhere; never a folder taken from the current one.

#include "env/machine_profiles.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#ifndef _WIN32
#include <pwd.h>
#endif

namespace vellmorn {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

#ifdef _WIN32
// The root is the drive's value with "Users" added, and only when that value is a full path: "foo"
// or "C" would give a place that depends on the current folder, so they yield none. An unset
// variable falls back to C:, and "E:\" gives "E:\Users" without a doubled separator.
TEST(UsersRoot, IsSystemDrivesUsersFolderAndNoneWithoutAFullPath) {
    const struct {
        std::optional<std::string> drive;
        std::optional<std::string> root;
    } cases[] = {
        {std::nullopt, "C:\\Users"}, {"D:", "D:\\Users"},
        {"E:\\", "E:\\Users"},       {"\\\\server\\share", "\\\\server\\share\\Users"},
        {"foo", std::nullopt},       {"C", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.drive.value_or("(unset)"));
        ScopedEnv drive("SystemDrive", test.drive);
        const std::optional<Path> root = get_users_root();
        EXPECT_EQ(test.root, root ? std::optional<std::string>(path_text(*root)) : std::nullopt);
    }
}

TEST(UsersRoot, HoldsTheProfilesInItAndNoOthers) {
    ScopedEnv drive("SystemDrive", "D:");
    // The profile is matched whatever its case, and the answer carries the root's own spelling,
    // not the profile's.
    EXPECT_EQ("D:\\Users", path_text(system_users_root_of(path_from_text("d:\\users\\bob")).value_or(Path())));
    EXPECT_EQ(std::nullopt, system_users_root_of(path_from_text("C:\\Users\\bob")));
    // With no root to compare against, even a profile whose text begins with "foo\Users" is held
    // by none.
    ScopedEnv no_drive("SystemDrive", "foo");
    EXPECT_EQ(std::nullopt, system_users_root_of(path_from_text("foo\\Users\\bob")));
}
#else
// "/mnt/c" matters here: it is a full path on these systems, so being full is not enough to give a
// root.
TEST(UsersRoot, ThereIsNoneWhateverSystemDriveHolds) {
    for (const std::optional<std::string>& drive :
         {std::optional<std::string>(), std::optional<std::string>("C:"), std::optional<std::string>("/mnt/c")}) {
        ScopedEnv system_drive("SystemDrive", drive);
        EXPECT_EQ(std::nullopt, get_users_root());
    }
}

// Ids 1000 and 60000 are accepted, 999 and 65534 refused. The id alone does not decide: with id
// 1000, a missing folder, a plain file, a relative path and an empty one are refused too.
TEST(RealUserHomes, APersonsIdAndAFullPathOfAFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir / "home/alice");
    testing::write_file(dir / "home/file", "not a folder");
    const std::string home = path_text(dir / "home/alice");
    const struct {
        unsigned long id;
        std::string home;
        bool real;
    } cases[] = {
        {1000, home, true},
        {60000, home, true},
        {999, home, false},
        {0, home, false},
        {65534, home, false},
        {1000, path_text(dir / "home/missing"), false},
        {1000, path_text(dir / "home/file"), false},
        {1000, "home/alice", false},
        {1000, "", false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(test.real, is_real_user_home(test.id, path_from_text(test.home))) << test.id << " " << test.home;
    }
}

// root's entry is in every password database: its home is held by the folder above it, and
// only where the database puts it.
TEST(UsersRoot, OfAHomeIsTheFolderAboveItWhereThePasswordDatabasePutsIt) {
    const passwd* root = getpwuid(0);
    ASSERT_NE(nullptr, root);
    const Path home = path_from_text(root->pw_dir);
    ASSERT_TRUE(is_full_path(home));
    EXPECT_EQ(path_text(home.parent_path()), path_text(system_users_root_of(home).value_or(Path("none"))));
    // A matching last name is not enough: the whole path must be the home the database gives for
    // that user.
    EXPECT_EQ(std::nullopt, system_users_root_of(path_from_text("/nowhere") / root->pw_name));
    EXPECT_EQ(std::nullopt, system_users_root_of(path_from_text("/home/no such user here")));
}
#endif

}  // namespace
}  // namespace vellmorn
