// Where an elevated job reads and writes another profile's moved folders: nothing on the
// way that the profile's user could have made a link is followed, and a folder outside the
// profile that is not that user's own is neither read nor written: the usual one is.

#include "env/environment.h"
#include "jobs/folder_copies.h"
#include "jobs/profile_place.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellmorn {
namespace {

struct PlaceCase {
    const char* place;
    bool disowned;         // outside the profile and not its user's
    const char* followed;  // reading: opened as the system resolves it
    const char* below;     // reading: reached one name at a time, no link followed
    const char* restored;  // where a restore writes it
};

TEST(FolderCopies, ElevatedAnotherProfilesSettingsLeadOnlyToItsOwnFolders) {
    if (!runs_elevated()) GTEST_SKIP() << "the rule is for elevated runs";
    const bool windows = NATIVE_PATH_STYLE == PathStyle::windows;
    const Path users_root = path_from_text(windows ? "C:\\Users" : "/home");
    const Path profile = users_root / "bob";
    const std::vector<PlaceCase> cases =
        windows
            ? std::vector<PlaceCase>{{"C:\\Users\\bob\\Dokumente", false, "C:\\Users", "bob\\Dokumente",
                                      "C:\\Users\\bob\\Dokumente"},
                                     {"D:\\Docs\\bob", false, "D:\\", "Docs\\bob", "D:\\Docs\\bob"},
                                     {"D:\\Docs\\bob", true, "C:\\Users", "bob\\Documents",
                                      "C:\\Users\\bob\\Documents"},
                                     {"\\\\server\\share\\bob\\Docs", false, "\\\\server\\share", "bob\\Docs",
                                      "\\\\server\\share\\bob\\Docs"}}
            : std::vector<PlaceCase>{{"/home/bob/Dokumente", false, "/home", "bob/Dokumente", "/home/bob/Dokumente"},
                                     {"/srv/docs/bob", false, "/", "srv/docs/bob", "/srv/docs/bob"},
                                     {"/srv/docs/bob", true, "/home", "bob/Documents", "/home/bob/Documents"}};
    for (const PlaceCase& test : cases) {
        SCOPED_TRACE(test.place);
        const KnownFolders known{.profile = profile,
                                 .own_user = false,
                                 .folders = {{.name = "Documents",
                                              .place = path_from_text(test.place),
                                              .plain = false,
                                              .in_onedrive = false,
                                              .disowned = test.disowned}},
                                 .unread = {}};
        const CopyPlace read = reading_place(known, users_root, known.folders[0]);
        EXPECT_EQ(path_text(read.followed), test.followed);
        EXPECT_EQ(path_text(read.below), test.below);
        const std::vector<FolderCopy> restore =
            restore_folder_copies(known, users_root, CopyPlace(path_from_text("set")));
        EXPECT_EQ(path_text(restore.at(0).to.path()), test.restored);
        EXPECT_EQ(path_text(restore.at(0).to.followed), test.followed) << "nothing below it is followed";
    }
}

// A profile is reached from the users root that holds it, else from the top of its volume:
// nothing that a user could have made a link of is followed on the way.
TEST(FolderCopies, ElevatedAProfileIsReachedFromItsUsersRootOrFromItsVolume) {
    if (!runs_elevated()) GTEST_SKIP() << "the rule is for elevated runs";
    struct ProfileCase {
        const char* profile;
        const char* followed;
        const char* below;
    };
    const bool windows = NATIVE_PATH_STYLE == PathStyle::windows;
    const Path users_root = path_from_text(windows ? "C:\\Users" : "/home");
    const std::vector<ProfileCase> cases =
        windows ? std::vector<ProfileCase>{{"C:\\Users\\bob", "C:\\Users", "bob"},
                                           {"c:\\users\\Bob", "c:\\users", "Bob"},
                                           {"D:\\Homes\\evil\\bob", "D:\\", "Homes\\evil\\bob"},
                                           {"\\\\server\\share\\bob", "\\\\server\\share", "bob"}}
                : std::vector<ProfileCase>{{"/home/bob", "/home", "bob"},
                                           {"/home/evil/bob", "/home", "evil/bob"},
                                           {"/tmp/evil/bob", "/", "tmp/evil/bob"}};
    for (const ProfileCase& test : cases) {
        SCOPED_TRACE(test.profile);
        const CopyPlace place = profile_place(users_root, path_from_text(test.profile));
        EXPECT_EQ(test.followed, path_text(place.followed));
        EXPECT_EQ(test.below, path_text(place.below));
    }
}

}  // namespace
}  // namespace vellmorn
