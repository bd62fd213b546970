// Where an elevated job reads and writes another profile's moved folders: nothing on the
// way that the profile's user could have made a link is followed, and nothing is written
// outside the profile.

#include "env/environment.h"
#include "jobs/folder_copies.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellmorn {
namespace {

struct PlaceCase {
    const char* place;
    const char* followed;  // reading: opened as the system resolves it
    const char* below;     // reading: reached one name at a time, no link followed
    const char* restored;  // where a restore writes it
};

TEST(FolderCopies, ElevatedAnotherProfilesSettingsLeadNowhereElse) {
    if (!runs_elevated()) GTEST_SKIP() << "the rule is for elevated runs";
    const bool windows = NATIVE_PATH_STYLE == PathStyle::windows;
    const Path profile = path_from_text(windows ? "C:\\Users\\bob" : "/home/bob");
    const std::vector<PlaceCase> cases =
        windows ? std::vector<PlaceCase>{{"C:\\Users\\bob\\Dokumente", "C:\\Users", "bob\\Dokumente",
                                          "C:\\Users\\bob\\Dokumente"},
                                         {"D:\\Docs\\bob", "D:\\", "Docs\\bob", "C:\\Users\\bob\\Documents"},
                                         {"\\\\server\\share\\bob\\Docs", "\\\\server\\share", "bob\\Docs",
                                          "C:\\Users\\bob\\Documents"}}
                : std::vector<PlaceCase>{{"/home/bob/Dokumente", "/home", "bob/Dokumente", "/home/bob/Dokumente"},
                                         {"/srv/docs/bob", "/", "srv/docs/bob", "/home/bob/Documents"}};
    for (const PlaceCase& test : cases) {
        SCOPED_TRACE(test.place);
        const KnownFolders known{
            .profile = profile,
            .own_user = false,
            .folders = {{.name = "Documents", .place = path_from_text(test.place), .plain = false}},
            .unread = {}};
        const CopyPlace read = reading_place(known, known.folders[0]);
        EXPECT_EQ(path_text(read.followed), test.followed);
        EXPECT_EQ(path_text(read.below), test.below);
        const std::vector<FolderCopy> restore = restore_folder_copies(known, CopyPlace(path_from_text("set")));
        EXPECT_EQ(path_text(restore.at(0).to.path()), test.restored);
        EXPECT_EQ(restore.at(0).to.followed, profile.parent_path()) << "nothing from the profile down is followed";
    }
}

}  // namespace
}  // namespace vellmorn
