/*
 * Checks that asking for a writable folder makes it where needed, proves it can be written to, and
 * leaves no trace of the trial. The tests call ensure_writable_folder on a fresh temporary folder
 * and then compare what the folder holds with what was there before. Failures must come as an
 * OsError whose message ends with the path, whether a file is in the way or the system refuses the
 * write.
 */
#include "env/writable_folder.h"

#include "env/errors.h"
#include "env/fs_queries.h"
#include "support/temp_dir.h"
#ifndef _WIN32
#include "support/unprivileged.h"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace vellmorn {
namespace {

using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

std::set<std::string> names_in(const Path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(path_name(entry.path()));
    return names;
}

TEST(WritableFolder, MakesTheFolderWithItsParentsAndLeavesNothingInIt) {
    TempDir dir;
    ensure_writable_folder(dir / "a/b/c");
    EXPECT_TRUE(is_folder(dir / "a/b/c"));
    EXPECT_TRUE(names_in(dir / "a/b/c").empty());
}

TEST(WritableFolder, AFolderThatHoldsFilesKeepsThemAndGetsNoOther) {
    TempDir dir;
    write_file(dir / "backups/notes.txt", "notes");
    fs::create_directories(dir / "backups/profile_backup_2025-01-01_00-00-00");
    // Called three times, so that a test file left by one call, or a clash with an earlier one,
    // would show in the names compared below.
    for (int i = 0; i < 3; ++i) ensure_writable_folder(dir / "backups");
    EXPECT_EQ((std::set<std::string>{"notes.txt", "profile_backup_2025-01-01_00-00-00"}), names_in(dir / "backups"));
}

TEST(WritableFolder, AFileInTheWayFailsAndNamesIt) {
    TempDir dir;
    write_file(dir / "file", "x");
    try {
        ensure_writable_folder(dir / "file");
        FAIL() << "a file in the way must raise";
    } catch (const OsError& error) {
        EXPECT_TRUE(std::string(error.what()).ends_with(": " + path_text(dir / "file"))) << error.what();
    }
    EXPECT_EQ("x", testing::read_file(dir / "file"));
}

#ifndef _WIN32
// A folder without write permission takes no file; its test file is refused, not left.
TEST(WritableFolder, AFolderThatTakesNoFileFailsWithTheSystemsMessageAndTheFolder) {
    TempDir dir;
    const Path folder = dir / "read-only";
    fs::create_directories(folder);
    // The owner keeps full rights, while group and others may only read and enter. The refusal
    // therefore shows only to a user who is not the owner, and root would not be stopped by these
    // bits at all.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // The outcome comes back as a number: 0 for the expected message, 1 for an OsError with other
    // words, 2 when nothing was raised.
    const int status = testing::run_unprivileged([&] {
        try {
            ensure_writable_folder(folder);
        } catch (const OsError& error) {
            return std::string(error.what()) ==
                           "Could not write to folder: Permission denied (error 13): " + path_text(folder)
                       ? 0
                       : 1;
        }
        return 2;
    });
    EXPECT_EQ(0, status);
    EXPECT_TRUE(names_in(folder).empty());
}
#endif

}  // namespace
}  // namespace vellmorn
