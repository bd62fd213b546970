#include "copy/copy_engine.h"
#include "env/errors.h"
#include "support/temp_dir.h"
#include "tree_helpers.h"

#include <gtest/gtest.h>

#include <ios>
#include <new>
#include <stdexcept>

namespace vellmorn {
namespace {

using testing::partial_files_of;
using testing::read_file;
using testing::StepRecorder;
using testing::TempDir;
using testing::tree_listing;
using testing::write_file;
namespace fs = std::filesystem;

TEST(LockedFileError, OnlySystemErrorsCount) {
    const Path somewhere = path_from_text("somewhere");
    const auto denied = std::make_error_code(std::errc::permission_denied);
    EXPECT_TRUE(is_locked_file_error(OsError(denied, "Could not copy file", somewhere)));
    EXPECT_TRUE(is_locked_file_error(std::system_error(denied)));
    EXPECT_TRUE(is_locked_file_error(fs::filesystem_error("copy", somewhere, denied)));
    EXPECT_FALSE(is_locked_file_error(std::runtime_error("not the system's")));
    EXPECT_FALSE(is_locked_file_error(std::logic_error("a bug")));
    EXPECT_FALSE(is_locked_file_error(std::bad_alloc()));
}

TEST(LockedFileError, AFullDiskIsNoLockedFile) {
    const Path somewhere = path_from_text("somewhere");
    const auto full = std::make_error_code(std::errc::no_space_on_device);
    EXPECT_FALSE(is_locked_file_error(OsError(full, "Could not write file", somewhere)));
    EXPECT_FALSE(is_locked_file_error(std::system_error(full)));
    EXPECT_FALSE(is_locked_file_error(fs::filesystem_error("copy", somewhere, full)));
}

TEST(CopyFile, CreatesParentsAndReplacesAtomically) {
    TempDir dir;
    write_file(dir / "src.txt", "fresh content");
    StepRecorder steps;
    FailedFiles locked;
    EXPECT_TRUE(copy_file_with_progress(dir / "src.txt", dir / "a/b/c/copy.txt", steps.callback(), &locked));
    EXPECT_EQ("fresh content", read_file(dir / "a/b/c/copy.txt"));

    write_file(dir / "a/b/c/copy.txt", "older and much longer content that must not show through");
    EXPECT_TRUE(copy_file_with_progress(dir / "src.txt", dir / "a/b/c/copy.txt", steps.callback(), &locked));
    EXPECT_EQ("fresh content", read_file(dir / "a/b/c/copy.txt"));
    EXPECT_EQ(std::set<std::string>{"copy.txt"}, tree_listing(dir / "a/b/c"));
    EXPECT_EQ(2, steps.count);
    EXPECT_TRUE(locked.empty());
}

TEST(CopyFile, ExistingFolderAsDestinationReceivesTheFile) {
    TempDir dir;
    write_file(dir / "report.txt", "r");
    write_file(dir / "Documents/other.txt", "o");
    EXPECT_TRUE(copy_file_with_progress(dir / "report.txt", dir / "Documents"));
    EXPECT_EQ("r", read_file(dir / "Documents/report.txt"));
    EXPECT_EQ("o", read_file(dir / "Documents/other.txt"));
}

TEST(CopyFile, SystemFailuresBecomeLockedFiles) {
    TempDir dir;
    write_file(dir / "src.txt", "s");
    write_file(dir / "blocker", "a file where a folder must be");
    struct Case {
        const char* what;
        Path src;
        Path dst;
    };
    const Case cases[] = {
        {"vanished source", dir / "gone.txt", dir / "out/gone.txt"},
        {"parent cannot be created", dir / "src.txt", dir / "blocker/sub/src.txt"},
        {"parent is a file", dir / "src.txt", dir / "blocker/src.txt"},
    };
    for (const auto& c : cases) {
        StepRecorder steps;
        FailedFiles locked{"earlier entry"};
        EXPECT_FALSE(copy_file_with_progress(c.src, c.dst, steps.callback(), &locked)) << c.what;
        EXPECT_EQ((FailedFiles{"earlier entry", path_text(c.src)}), locked) << c.what;
        EXPECT_EQ(1, steps.count) << c.what;
        EXPECT_FALSE(copy_file_with_progress(c.src, c.dst)) << c.what;  // without callback or list
    }
    EXPECT_EQ("a file where a folder must be", read_file(dir / "blocker"));
}

TEST(CopyFile, OtherFailuresAreRaisedUnchanged) {
    TempDir dir;
    write_file(dir / "src.txt", "s");
    FailedFiles locked;
    const ProgressCallback failing = [](int) { throw std::invalid_argument("callback fault"); };
    EXPECT_THROW(copy_file_with_progress(dir / "src.txt", dir / "out.txt", failing, &locked), std::invalid_argument);
    EXPECT_TRUE(locked.empty());
}

TEST(CopyFile, LongNamesStillGetTheirTemporaryFile) {
    TempDir dir;
    const std::string name = std::string(200, 'n') + ".txt";
    write_file(dir / name, "long");
    write_file(dir / ("out/" + name), "old");
    EXPECT_TRUE(copy_file_with_progress(dir / name, dir / ("out/" + name)));
    EXPECT_EQ("long", read_file(dir / ("out/" + name)));
    EXPECT_TRUE(partial_files_of(dir / "out", name).empty());
}

TEST(SafeCopyItem, SingleFileFollowsTheModesFileRule) {
    TempDir dir;
    write_file(dir / "in/desktop.ini", "d");
    write_file(dir / "in/LOCK", "l");
    struct Case {
        const char* name;
        CopyMode mode;
        bool written;
    };
    const Case cases[] = {{"desktop.ini", CopyMode::general, false},
                          {"desktop.ini", CopyMode::chrome, true},
                          {"LOCK", CopyMode::general, true},
                          {"LOCK", CopyMode::chrome, false}};
    for (const auto& c : cases) {
        const Path out = dir / (std::string("out-") + (c.mode == CopyMode::general ? "general" : "chrome"));
        StepRecorder steps;
        FailedFiles locked;
        EXPECT_EQ(true, safe_copy_item(dir / "in" / c.name, out / c.name, steps.callback(), &locked, c.mode))
            << c.name;
        EXPECT_EQ(c.written, fs::exists(out / c.name)) << c.name;
        EXPECT_EQ(1, steps.count) << c.name;
        EXPECT_TRUE(locked.empty());
    }
}

}  // namespace
}  // namespace vellmorn
