/*
 * Writes small trees of one-byte files into a temporary folder and compares the total from
 * count_files_in_path with a number worked out by hand. The path counted is missing, a single file
 * or a folder, so the skip rules are checked both on the named file itself and on what lies below
 * a top folder. The larger trees are counted in both modes, as a name that one mode skips can be
 * plain data to the other.
 */
#include "copy/count.h"

#include "copy/copy_engine.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace vellmorn {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(Count, MissingPathCountsNothing) {
    TempDir dir;
    EXPECT_EQ(0u, count_files_in_path(dir / "not-there").files);
    EXPECT_EQ(0u, count_files_in_path(dir / "not-there", CopyMode::chrome).files);
}

TEST(Count, SingleFileFollowsTheModesFileRule) {
    TempDir dir;
    struct Case {
        const char* name;
        std::size_t general;
        std::size_t chrome;
    };
    // LOCK is skipped by chrome alone and desktop.ini by general alone. Chrome keeps 000003.log in
    // spite of its extension, because the name before it is all digits.
    const Case cases[] = {{"desktop.ini", 0, 1}, {"LOCK", 1, 0}, {"notes.txt", 1, 1}, {"000003.log", 1, 1}};
    for (const auto& c : cases) {
        write_file(dir / c.name, "x");
        EXPECT_EQ(c.general, count_files_in_path(dir / c.name, CopyMode::general).files) << c.name;
        EXPECT_EQ(c.chrome, count_files_in_path(dir / c.name, CopyMode::chrome).files) << c.name;
    }
}

TEST(Count, ProfileRulesApplyAtEveryDepthButNotToTheTopFolder) {
    TempDir dir;
    // Names differing only in case sit in different folders: Windows would take them for one.
    // Windows skips "thumbs.db" too, as its names ignore case.
    for (const char* file : {"Pictures/a.jpg", "Pictures/Thumbs.db", "Pictures/desktop.ini", "Pictures/trip/Thumbs.db",
                             "Pictures/party/thumbs.db", "Pictures/trip/AppData/x.txt",
                             "Pictures/trip/deep/OneDrive/y.txt", "Pictures/trip/deep/z.txt"}) {
        write_file(dir / file, "x");
    }
    // General leaves a.jpg and deep/z.txt, which makes 2; where letter case counts,
    // party/thumbs.db is the third.
    EXPECT_EQ(NATIVE_PATH_STYLE == PathStyle::windows ? 2u : 3u,
              count_files_in_path(dir / "Pictures", CopyMode::general).files);
    EXPECT_EQ(8u, count_files_in_path(dir / "Pictures", CopyMode::chrome).files);
    // A top folder whose own name the folder rule names is still walked.
    EXPECT_EQ(1u, count_files_in_path(dir / "Pictures/trip/AppData", CopyMode::general).files);
}

TEST(Count, ChromeRulesApplyAtEveryDepth) {
    TempDir dir;
    for (const char* file :
         {"User Data/Local State", "User Data/SingletonLock", "User Data/Default/Preferences",
          "User Data/Default/debug.LOG", "User Data/Default/000003.log", "User Data/Default/LOG",
          "User Data/Default/LOG.old", "User Data/Default/.log", "User Data/Default/Cache/Cache_Data/data_0",
          "User Data/Default/Code Cache/js/index", "User Data/Default/GPUCache/data_1",
          "User Data/Default/Extensions/abc/1.0/Cache/y", "User Data/Default/Extensions/abc/1.0/manifest.json"}) {
        write_file(dir / file, "x");
    }
    // The seven are Local State, Preferences, 000003.log, LOG, LOG.old, .log and manifest.json.
    // The Cache folder inside the extension is dropped like the one in Default.
    EXPECT_EQ(7u, count_files_in_path(dir / "User Data", CopyMode::chrome).files);
    EXPECT_EQ(13u, count_files_in_path(dir / "User Data", CopyMode::general).files);
    // Named as the top folder, Cache is walked although the same name is skipped one level up.
    EXPECT_EQ(1u, count_files_in_path(dir / "User Data/Default/Cache", CopyMode::chrome).files);
}

}  // namespace
}  // namespace vellmorn
