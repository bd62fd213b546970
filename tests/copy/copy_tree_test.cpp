#include "copy/copy_engine.h"
#include "copy/partial_file.h"
#include "env/errors.h"
#include "env/file_id.h"
#include "support/temp_dir.h"
#include "copy/count.h"
#include "tree_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <vector>

namespace vellmorn {
namespace {

using testing::copy_recorded;
using testing::CopyRecord;
using testing::read_file;
using testing::TempDir;
using testing::tree_listing;
using testing::write_file;
namespace fs = std::filesystem;

std::size_t files_in(const Path& root) {
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) files += entry.is_regular_file() ? 1 : 0;
    return files;
}

TEST(CopyTree, MixedTreeUnderEachMode) {
    TempDir dir;
    for (const char* file :
         {"Thumbs.db", "notes.txt", "LOCK", "debug.log", "000003.log", "AppData/settings.ini", "Cache/data_0",
          "sub/desktop.ini", "sub/photo.jpg", "sub/OneDrive/cloud.txt", "sub/Code Cache/js"}) {
        write_file(dir / (std::string("top/") + file), file);
    }
    fs::create_directories(dir / "top/sub/empty");

    struct Case {
        CopyMode mode;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {CopyMode::general,
         {"notes.txt", "LOCK", "debug.log", "000003.log", "Cache/", "Cache/data_0", "sub/", "sub/photo.jpg",
          "sub/Code Cache/", "sub/Code Cache/js", "sub/empty/"}},
        {CopyMode::chrome,
         {"Thumbs.db", "notes.txt", "000003.log", "AppData/", "AppData/settings.ini", "sub/", "sub/desktop.ini",
          "sub/photo.jpg", "sub/OneDrive/", "sub/OneDrive/cloud.txt", "sub/empty/"}},
    };
    for (const auto& c : cases) {
        const Path out = dir / (c.mode == CopyMode::general ? "general" : "chrome");
        const CopyRecord record = copy_recorded(dir / "top", out, {.mode = c.mode});
        EXPECT_EQ(c.expected, tree_listing(out));
        EXPECT_TRUE(record.failures.empty());
        // Skipped files are not reported: only what was copied.
        EXPECT_EQ(files_in(out), record.copied.size());
        EXPECT_EQ(files_in(out), count_files_in_path(dir / "top", c.mode).files);
        EXPECT_EQ("sub/photo.jpg", read_file(out / "sub/photo.jpg"));
    }
}

TEST(CopyTree, ChromeProfileKeepsLevelDbDataButNotItsLock) {
    TempDir dir;
    for (const char* file :
         {"Local State", "SingletonLock", "Default/Preferences", "Default/chrome_debug.log",
          "Default/Local Storage/leveldb/CURRENT", "Default/Local Storage/leveldb/LOCK",
          "Default/Local Storage/leveldb/LOG", "Default/Local Storage/leveldb/LOG.old",
          "Default/Local Storage/leveldb/MANIFEST-000001", "Default/Local Storage/leveldb/000003.log",
          "Default/Cache/Cache_Data/data_0", "Default/Code Cache/js/index"}) {
        write_file(dir / (std::string("User Data/") + file), file);
    }
    const CopyRecord record = copy_recorded(dir / "User Data", dir / "set/ChromeUserData", {.mode = CopyMode::chrome});
    EXPECT_TRUE(record.failures.empty());
    const std::set<std::string> expected{"Local State",
                                         "Default/",
                                         "Default/Preferences",
                                         "Default/Local Storage/",
                                         "Default/Local Storage/leveldb/",
                                         "Default/Local Storage/leveldb/CURRENT",
                                         "Default/Local Storage/leveldb/LOG",
                                         "Default/Local Storage/leveldb/LOG.old",
                                         "Default/Local Storage/leveldb/MANIFEST-000001",
                                         "Default/Local Storage/leveldb/000003.log"};
    EXPECT_EQ(expected, tree_listing(dir / "set/ChromeUserData"));
    EXPECT_EQ(7u, record.copied.size());
    EXPECT_EQ(7u, count_files_in_path(dir / "User Data", CopyMode::chrome).files);
    EXPECT_EQ("Default/Local Storage/leveldb/000003.log",
              read_file(dir / "set/ChromeUserData/Default/Local Storage/leveldb/000003.log"));
}

TEST(CopyTree, EmptyFoldersAreReproducedWithoutReports) {
    TempDir dir;
    fs::create_directories(dir / "empty");
    write_file(dir / "only-skipped/desktop.ini", "x");
    for (const char* name : {"empty", "only-skipped"}) {
        const Path out = dir / (std::string("out-") + name);
        const CopyRecord record = copy_recorded(dir / name, out);
        EXPECT_TRUE(fs::is_directory(out)) << name;
        EXPECT_TRUE(tree_listing(out).empty()) << name;
        EXPECT_EQ(0u, record.files_ended()) << name;
    }
}

TEST(CopyTree, MissingSourceCopiesNothing) {
    TempDir dir;
    const CopyRecord record = copy_recorded(dir / "missing", dir / "out");
    EXPECT_FALSE(fs::exists(dir / "out"));
    EXPECT_EQ(0u, record.files_ended());
    EXPECT_TRUE(record.failures.empty());
}

TEST(CopyTree, MergesIntoAnExistingDestination) {
    TempDir dir;
    write_file(dir / "src/a.txt", "new a");
    write_file(dir / "src/sub/b.txt", "new b");
    write_file(dir / "dst/a.txt", "old a, longer than the new one");
    write_file(dir / "dst/keep.txt", "mine");
    write_file(dir / "dst/sub/keep too.txt", "mine too");
    const CopyRecord record = copy_recorded(dir / "src", dir / "dst");
    EXPECT_TRUE(record.failures.empty());
    EXPECT_EQ("new a", read_file(dir / "dst/a.txt"));
    EXPECT_EQ("new b", read_file(dir / "dst/sub/b.txt"));
    EXPECT_EQ("mine", read_file(dir / "dst/keep.txt"));
    EXPECT_EQ("mine too", read_file(dir / "dst/sub/keep too.txt"));
    const std::set<std::string> expected{"a.txt", "keep.txt", "sub/", "sub/b.txt", "sub/keep too.txt"};
    EXPECT_EQ(expected, tree_listing(dir / "dst"));  // no temporary files left behind
    EXPECT_EQ(2u, record.copied.size());
}

// Copied onto its own earlier copy, a tree rewrites only the files whose bytes differ; the
// others stay in place (the same file) and take the source's time. No size-and-time
// shortcut: a file damaged in place with its time kept is repaired.
TEST(CopyTree, FilesThatHoldTheSameBytesStayInPlace) {
    TempDir dir;
    write_file(dir / "src/same.txt", "same bytes");
    write_file(dir / "src/touched.txt", "same bytes too");
    write_file(dir / "src/damaged.txt", "original");
    write_file(dir / "src/grown.txt", "short");
    ASSERT_TRUE(copy_recorded(dir / "src", dir / "dst").failures.empty());
    fs::last_write_time(dir / "dst/touched.txt", fs::last_write_time(dir / "src/touched.txt") - std::chrono::hours(48));
    const auto damaged_time = fs::last_write_time(dir / "dst/damaged.txt");
    write_file(dir / "dst/damaged.txt", "0riginal");
    fs::last_write_time(dir / "dst/damaged.txt", damaged_time);
    write_file(dir / "dst/grown.txt", "longer than it was");
#ifndef _WIN32
    fs::permissions(dir / "dst/same.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write);
#endif
    const std::optional<FileId> same_id = file_id(dir / "dst/same.txt");
    const std::optional<FileId> touched_id = file_id(dir / "dst/touched.txt");

    const CopyRecord record = copy_recorded(dir / "src", dir / "dst");
    EXPECT_TRUE(record.failures.empty());
    // Left in place or rewritten, each is reported as copied, and says which it was.
    ASSERT_EQ(4u, record.copied.size());
    std::map<std::string, std::pair<bool, std::uint64_t>> placed;
    for (std::size_t i = 0; i < record.copied.size(); ++i) {
        placed[path_name(path_from_text(record.copied[i]))] = {record.placed[i].written, record.placed[i].bytes};
    }
    const std::map<std::string, std::pair<bool, std::uint64_t>> expected_placed{
        {"same.txt", {false, 10}}, {"touched.txt", {false, 14}}, {"damaged.txt", {true, 8}}, {"grown.txt", {true, 5}}};
    EXPECT_EQ(expected_placed, placed);
    EXPECT_EQ(same_id, file_id(dir / "dst/same.txt"));
    EXPECT_EQ(touched_id, file_id(dir / "dst/touched.txt"));
    EXPECT_EQ("original", read_file(dir / "dst/damaged.txt"));
    EXPECT_EQ("short", read_file(dir / "dst/grown.txt"));
    for (const char* name : {"same.txt", "touched.txt", "damaged.txt", "grown.txt"}) {
        EXPECT_EQ(fs::last_write_time(dir / "src" / name), fs::last_write_time(dir / "dst" / name)) << name;
        EXPECT_EQ(fs::status(dir / "src" / name).permissions(), fs::status(dir / "dst" / name).permissions()) << name;
    }
    EXPECT_EQ((std::set<std::string>{"damaged.txt", "grown.txt", "same.txt", "touched.txt"}),
              tree_listing(dir / "dst"));
}

// A killed copy leaves ".<name>.vellmorn-partial-<tag>" beside its destination. Met in a
// source it is not data; met in a folder being written it goes. A user's files that only
// look alike (their tags unsealed) are copied and stay.
TEST(CopyTree, LeftoversOfAKilledCopyAreNeitherCopiedNorKept) {
    TempDir dir;
    const auto leftover = [](const char* name) { return native_name_text(partial_file_name(path_from_text(name))); };
    const std::string src_leftover = leftover("a.txt");
    const std::string dst_leftover = leftover("a.txt");
    const std::string sub_leftover = leftover("old");
    const std::vector<std::string> files{"src/a.txt",
                                         "src/" + src_leftover,
                                         "src/sub/" + leftover("b"),
                                         "src/.plan.vellmorn-partial-abc123",
                                         "dst/" + dst_leftover,
                                         "dst/sub/" + sub_leftover,
                                         "dst/a.txt.vellmorn-partial-zz11aa",
                                         "dst/.notes.vellmorn-partial-abc123"};
    for (const std::string& file : files) {
        write_file(dir / file, "x");
    }
    EXPECT_EQ(2u, count_files_in_path(dir / "src").files);
    EXPECT_TRUE(copy_recorded(dir / "src", dir / "dst").failures.empty());
    const std::set<std::string> expected{"a.txt", "sub/", ".plan.vellmorn-partial-abc123",
                                         "a.txt.vellmorn-partial-zz11aa", ".notes.vellmorn-partial-abc123"};
    EXPECT_EQ(expected, tree_listing(dir / "dst"));

    // A single file's copy clears its folder the same way.
    write_file(dir / "loose" / leftover("notes"), "half");
    write_file(dir / "loose/.mine.vellmorn-partial-abc123", "the user's");
    write_file(dir / "notes", "whole");
    EXPECT_EQ(1u, copy_recorded(dir / "notes", dir / "loose/notes").copied.size());
    EXPECT_EQ((std::set<std::string>{".mine.vellmorn-partial-abc123", "notes"}), tree_listing(dir / "loose"));
}

// What stands in the way of a copy stays as it is and fails only what it is in the way
// of: a file where a folder goes fails the files for that folder, a folder where a file
// goes fails that file (never written inside it); everything else is copied.
TEST(CopyTree, AFileOrFolderInTheWayFailsOnlyWhatGoesThere) {
    TempDir dir;
    write_file(dir / "src/Projects/plan.txt", "plan");
    write_file(dir / "src/Projects/deep/notes.txt", "notes");
    write_file(dir / "src/report.docx", "report");
    write_file(dir / "src/other/kept.txt", "kept");
    write_file(dir / "dst/Projects", "a file of the same name");
    write_file(dir / "dst/report.docx/mine.txt", "the user's own");

    const CopyRecord record = copy_recorded(dir / "src", dir / "dst");
    std::map<std::string, std::string> failed;
    for (const FailedFile& failure : record.failures) failed[path_text(failure.destination)] = failure.reason();
    const std::map<std::string, std::string> expected{
        {path_text(dir / "dst/Projects/plan.txt"), "a file stands where a folder must be"},
        {path_text(dir / "dst/Projects/deep/notes.txt"), "a file stands where a folder must be"},
        {path_text(dir / "dst/report.docx"), "a folder stands where the file must go"}};
    EXPECT_EQ(expected, failed);
    EXPECT_EQ(std::vector<std::string>{path_text(dir / "src/other/kept.txt")}, record.copied);
    EXPECT_EQ("a file of the same name", read_file(dir / "dst/Projects"));
    EXPECT_EQ((std::set<std::string>{"Projects", "other/", "other/kept.txt", "report.docx/", "report.docx/mine.txt"}),
              tree_listing(dir / "dst"));

    // The same at the top: a file where the copy's folder goes.
    const CopyRecord at_top = copy_recorded(dir / "src/other", dir / "dst/Projects");
    ASSERT_EQ(1u, at_top.failures.size());
    EXPECT_EQ("a file stands where a folder must be", at_top.failures[0].reason());
    EXPECT_EQ("a file of the same name", read_file(dir / "dst/Projects"));
    // A file on the way to the destination is no such clash: nothing could be copied.
    CopyRecord below_a_file;
    EXPECT_THROW(copy_item(dir / "src", dir / "dst/Projects/inside", {}, below_a_file), OsError);
}

TEST(CopyTree, ExcludedFoldersAreNeverEnteredAndExcludedFilesNeverTaken) {
    TempDir dir;
    write_file(dir / "Documents/report.txt", "r");
    write_file(dir / "Documents/Backups/other.txt", "o");
    write_file(dir / "Documents/Backups/vellmorn.exe", "the program");
    write_file(dir / "Documents/Backups/set/Profiles/older.txt", "x");
    write_file(dir / "Documents/Backups/earlier/Profiles/old.txt", "x");
    Exclusions excluded = Exclusions::folder(dir / "Documents/Backups/set");
    excluded.folders.push_back(file_id(dir / "Documents/Backups/earlier").value());
    excluded.files.emplace_back(file_id(dir / "Documents/Backups").value(), "vellmorn.exe");
    // The same name in another folder is another file.
    write_file(dir / "Documents/vellmorn.exe", "a file of the user's");

    EXPECT_EQ(3u, count_files_in_path(dir / "Documents", CopyMode::general, excluded).files);
    EXPECT_EQ(6u, count_files_in_path(dir / "Documents", CopyMode::general).files);
    const Path copy = dir / "Documents/Backups/set/Profiles/Documents";
    const CopyRecord record = copy_recorded(dir / "Documents", copy, {.excluded = excluded});
    const std::set<std::string> expected{"report.txt", "vellmorn.exe", "Backups/", "Backups/other.txt"};
    EXPECT_EQ(expected, tree_listing(copy));
    EXPECT_EQ(3u, record.copied.size());
}

}  // namespace
}  // namespace vellmorn
