/*
 * Exercises profile lookup, path resolving, folder creation and folder opening on real folders,
 * with environment variables steering what is found. Tests that need a tree build it in their own
 * TempDir and set the variables through a ScopedEnv declared after it, so the override ends before
 * the folder it names goes away. The platform decides which tests exist: links, HOME and the
 * recorded opener run off Windows, HOMEDRIVE and the real profile list run on it. Two tests change
 * the current folder of the whole process and put it back themselves.
 */
#include "env/environment.h"
#include "env/errors.h"
#include "env/fs_queries.h"
#include "env/machine_profiles.h"
#include "env/text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

namespace vellmorn {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

TEST(UserProfile, UsesUserProfileVariableResolved) {
    TempDir dir;
    fs::create_directories(dir / "real");
    // The trailing "/./" makes the variable's text differ from the folder's plain path, so
    // returning it as written would fail.
    ScopedEnv profile("USERPROFILE", path_text(dir / "real/./"));
    EXPECT_EQ(path_text(resolve_path(dir / "real")), path_text(get_current_user_profile()));
    EXPECT_TRUE(get_current_user_profile().is_absolute());
}

TEST(UserProfile, MissingProfileIsStillReturned) {
    TempDir dir;
    ScopedEnv profile("USERPROFILE", path_text(dir / "not-there/yet"));
    // Only the part that exists can be resolved, so the temp folder is resolved first and the
    // missing names are appended.
    EXPECT_EQ(path_text(resolve_path(dir.path()) / "not-there" / "yet"), path_text(get_current_user_profile()));
}

#ifndef _WIN32
TEST(UserProfile, FallsBackToHomeAndEmptyMeansCurrentDirectory) {
    TempDir dir;
    {
        // The block ends both overrides before the next begins. An unset USERPROFILE leads on to
        // HOME; one that is set but empty does not, and gives the current folder.
        ScopedEnv profile("USERPROFILE", std::nullopt);
        ScopedEnv home("HOME", path_text(dir.path()));
        EXPECT_EQ(path_text(resolve_path(dir.path())), path_text(get_current_user_profile()));
    }
    ScopedEnv profile("USERPROFILE", "");
    EXPECT_EQ(path_text(fs::current_path()), path_text(get_current_user_profile()));
}

TEST(Resolve, FollowsLinksAndKeepsTheMissingRest) {
    TempDir dir;
    fs::create_directories(dir / "target");
    fs::create_directory_symlink(dir / "target", dir / "link");
    const Path resolved_dir = resolve_path(dir.path());
    EXPECT_EQ(path_text(resolved_dir / "target"), path_text(resolve_path(dir / "link")));
    // From the first missing name on, the rest is kept as written: link/missing/../x becomes
    // target/missing/../x and not target/x.
    EXPECT_EQ(path_text(resolved_dir / "target" / "missing" / ".." / "x"),
              path_text(resolve_path(dir / "link/missing/../x")));
}
#else
TEST(UserProfile, FallsBackToHomeDriveAndPath) {
    ScopedEnv profile("USERPROFILE", std::nullopt);
    ScopedEnv drive("HOMEDRIVE", "C:");
    ScopedEnv rest("HOMEPATH", "\\users");
    EXPECT_EQ("users", lower_text(path_name(get_current_user_profile())));
}
#endif

TEST(UserProfiles, ExcludesSystemNamesExactlyAndSortsByLowerCaseName) {
    TempDir dir;
    // Five of these nine names drop out. "default" stays although two of the dropped names begin
    // with the same letters, so a looser comparison would fail here.
    for (const char* name : {"Zed", "alice", "Bob", "Public", "default", "All Users", "Default User", "defaultuser0",
                             "WDAGUtilityAccount"}) {
        fs::create_directories(dir / (std::string("Users/") + name));
    }
    write_file(dir / "Users/notes.txt", "not a profile");
    std::vector<std::string> names;
    for (const Path& profile : get_all_user_profiles(dir / "Users")) {
        EXPECT_EQ(path_text(dir / "Users"), path_text(profile.parent_path()));
        names.push_back(path_name(profile));
    }
    // Plain byte order would put Bob and Zed before alice. The sort key is in lower case, but the
    // names keep their own spelling.
    EXPECT_EQ((std::vector<std::string>{"alice", "Bob", "default", "Zed"}), names);
}

TEST(UserProfiles, MissingUsersRootGivesEmptyList) {
    TempDir dir;
    EXPECT_TRUE(get_all_user_profiles(dir / "no-drive/Users").empty());
}

#ifndef _WIN32
// A profile folder that is a link is named as the link: whoever reaches it decides whether
// to follow it.
TEST(UserProfiles, ALinkIsListedAsItselfNeverResolved) {
    TempDir dir;
    fs::create_directories(dir / "elsewhere/mallory");
    fs::create_directories(dir / "Users");
    fs::create_directory_symlink(dir / "elsewhere/mallory", dir / "Users/mallory");
    // This link leads to no folder and is left out, which is why one profile is expected and not
    // two.
    fs::create_symlink(dir / "elsewhere/missing", dir / "Users/dangling");
    const std::vector<Path> profiles = get_all_user_profiles(dir / "Users");
    ASSERT_EQ(1u, profiles.size());
    EXPECT_EQ(path_text(dir / "Users/mallory"), path_text(profiles[0]));
}
#endif

// The machine's own profiles never come from the current folder, whatever SystemDrive holds.
TEST(UserProfiles, TheMachinesProfilesAreNeverTakenFromTheCurrentFolder) {
    TempDir dir;
    fs::create_directories(dir / "foo/Users/planted");
    // Each wrong reading would find a planted profile: a SystemDrive of "foo" taken as a relative
    // path leads to foo/Users, an empty prefix to Users.
    fs::create_directories(dir / "Users/planted");
    // Only elsewhere is "C:/Users" a folder of the current one.
    if (NATIVE_PATH_STYLE == PathStyle::posix) fs::create_directories(dir / "C:/Users/planted");
    const Path before = fs::current_path();
    fs::current_path(dir.path());
    for (const std::optional<std::string>& drive : {std::optional<std::string>(), std::optional<std::string>("foo")}) {
        SCOPED_TRACE(drive.value_or("(unset)"));
        ScopedEnv system_drive("SystemDrive", drive);
        // Declared outside the try, so after an UnknownUsersRootError it is still empty and the
        // loop below has nothing to check.
        std::vector<Path> profiles;
        try {
            profiles = get_all_user_profiles({});
        } catch (const UnknownUsersRootError& error) {
            // Windows, where SystemDrive names no drive: said, and nothing taken.
            EXPECT_TRUE(drive.has_value());
            EXPECT_NE(std::string::npos, std::string(error.what()).find("SystemDrive is \"foo\"")) << error.what();
        }
        for (const Path& profile : profiles) {
            EXPECT_TRUE(is_full_path(profile)) << path_text(profile);
            EXPECT_NE("planted", path_name(profile));
        }
    }
    // The temp folder must be left before its TempDir ends, since Windows refuses to remove a
    // folder that is a process's current one.
    fs::current_path(before);
}

#ifdef _WIN32
TEST(UserProfiles, FindsTheWineUserProfile) {
    ScopedEnv drive("SystemDrive", std::nullopt);
    const auto profiles = get_all_user_profiles({});
    const Path me = get_current_user_profile();
    bool found = false;
    for (const auto& profile : profiles) {
        EXPECT_NE("Public", path_name(profile));
        // The two paths come from different sources and may be spelled differently, so they are
        // compared as places and not as text.
        found = found || same_place(profile, me);
    }
    EXPECT_TRUE(found) << path_text(me);
    EXPECT_TRUE(is_admin());  // Wine answers IsUserAnAdmin with true.
}
#else
TEST(Admin, NeverElevatedOutsideWindows) { EXPECT_FALSE(is_admin()); }
#endif

TEST(EnsureFolder, CreatesParentsAcceptsExistingAndRaisesOnAFile) {
    TempDir dir;
    ensure_folder(dir / "a/b/c");
    EXPECT_TRUE(is_folder(dir / "a/b/c"));
    EXPECT_NO_THROW(ensure_folder(dir / "a/b/c"));
    write_file(dir / "file", "x");
    EXPECT_THROW(ensure_folder(dir / "file"), OsError);
    try {
        ensure_folder(dir / "file/sub");
        FAIL() << "a file in the way must raise";
    } catch (const OsError& error) {
        // Looks for the file's path anywhere in the message, so naming either "file" or "file/sub"
        // passes: which one is named depends on the platform.
        EXPECT_NE(std::string(error.what()).find(path_text(dir / "file")), std::string::npos) << error.what();
    }
}

TEST(AppBaseDir, IsTheFolderOfTheTestProgram) {
    const Path base = get_app_base_dir();
    EXPECT_TRUE(is_folder(base));
    EXPECT_EQ(path_text(base), path_text(get_default_backup_location()));
}

#ifndef _WIN32
// A stand-in opener on PATH records its arguments, so we see exactly what was started.
class FakeOpener : public ::testing::Test {
protected:
    void SetUp() override {
        // The script writes one argument per line to a .tmp file and then renames it, so whoever
        // sees "opened" sees it complete.
        write_file(dir / "bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                             path_text(dir / "opened") + ".tmp\"\nmv \"" +
                                             path_text(dir / "opened") + ".tmp\" \"" + path_text(dir / "opened") +
                                             "\"\n");
        fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
        path_env.emplace("PATH", path_text(dir / "bin") + ":/usr/bin:/bin");
    }
    // The opener is a process of its own that may finish after open_folder returns, so this polls,
    // for about five seconds at most (100 times 50 ms).
    bool wait_for_marker() {
        for (int i = 0; i < 100; ++i) {
            if (path_exists(dir / "opened")) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Must stay before path_env: members are destroyed in reverse order, so PATH is released
    // before the folder it names.
    TempDir dir;
    std::optional<ScopedEnv> path_env;
};

TEST_F(FakeOpener, OpensAnExistingFolderWithItsPathAsTheOnlyArgument) {
    // A quote, a command substitution, a semicolon and spaces: passed through a shell, this name
    // would be split or run.
    const Path folder = dir / "it's $(touch pwned); a folder";
    fs::create_directories(folder);
    open_folder(folder);
    ASSERT_TRUE(wait_for_marker());
    EXPECT_EQ(path_text(folder) + "\n", testing::read_file(dir / "opened"));
    EXPECT_FALSE(path_exists(dir / "pwned"));
}

// Passed on as "-n", the folder would be taken for an option; an absolute path starts with a
// slash.
TEST_F(FakeOpener, RelativePathThatLooksLikeAnOptionIsPassedAbsolute) {
    fs::create_directories(dir / "-n");
    const Path before = fs::current_path();
    fs::current_path(dir.path());
    open_folder(path_from_text("-n"));
    fs::current_path(before);
    ASSERT_TRUE(wait_for_marker());
    EXPECT_EQ(path_text(fs::absolute(dir / "-n")) + "\n", testing::read_file(dir / "opened"));
}

TEST_F(FakeOpener, MissingPathStartsNothing) {
    open_folder(dir / "missing");
    // Absence can't be waited for, so a wrongly started opener gets 300 ms to leave its mark.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(path_exists(dir / "opened"));
}
#endif

}  // namespace
}  // namespace vellmorn
