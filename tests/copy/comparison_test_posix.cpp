// Comparing originals with their copies where POSIX means provoke the hard cases:
// permissions taken away from an unprivileged child, symbolic links.

#include "copy/tree_comparison.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "tree_helpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

namespace vellmorn {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

// One line per finding, "<kind> <text>", sorted.
std::string findings(const Comparison& result) {
    std::vector<std::string> lines{"identical " + std::to_string(result.identical)};
    for (const auto& [kind, items] :
         {std::pair{"differ", &result.differ}, std::pair{"original-only", &result.only_in_original},
          std::pair{"copy-only", &result.only_in_copy}, std::pair{"unreadable", &result.unreadable}}) {
        for (const std::string& item : *items) lines.push_back(std::string(kind) + " " + item);
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(PosixComparison, WhatCannotBeReadIsListedAndTheRestCompared) {
    TempDir dir;
    const Path original = dir / "original";
    const Path copy = dir / "copy";
    for (const Path& side : {original, copy}) {
        for (const char* file : {"a.txt", "secret.txt", "closed/inside.txt", "open/damaged.txt"}) {
            write_file(side / file, file);
        }
    }
    fs::permissions(original / "secret.txt", fs::perms::none);
    fs::permissions(original / "closed", fs::perms::none);
    fs::permissions(copy / "open/damaged.txt", fs::perms::none);

    const Path report = dir / "report.txt";
    const int status = testing::run_unprivileged([&] {
        Comparison result;
        int checked = 0;
        ComparisonRun(result, [&checked] { ++checked; }).compare_trees(original, copy, CopyMode::general, {});
        write_file(report, findings(result) + "steps " + std::to_string(checked) + "\n");
        return 0;
    });
    ASSERT_EQ(0, status);
    // The files in the folder that could not be listed are neither compared nor taken for
    // gone: the folder is listed instead.
    EXPECT_EQ(
        "identical 1\n"
        "unreadable Could not list folder: " +
            path_text(original / "closed") +
            "\n"
            "unreadable Could not open file: Permission denied (error 13): " +
            path_text(copy / "open/damaged.txt") +
            "\n"
            "unreadable Could not open file: Permission denied (error 13): " +
            path_text(original / "secret.txt") +
            "\n"
            "steps 7\n",
        read_file(report));
}

TEST(PosixComparison, SymbolicLinksInTheOriginalAreNotTaken) {
    TempDir dir;
    const Path original = dir / "original";
    const Path copy = dir / "copy";
    write_file(original / "sub/a.txt", "a");
    write_file(copy / "sub/a.txt", "a");
    fs::create_symlink("sub/a.txt", original / "link.txt");
    fs::create_directory_symlink("sub", original / "linked folder");
    Comparison result;
    int checked = 0;
    ComparisonRun(result, [&checked] { ++checked; }).compare_trees(original, copy, CopyMode::general, {});
    EXPECT_EQ("identical 1\n", findings(result));
    EXPECT_EQ(2, checked);
}

// A named pipe where a file is expected is not read (that would wait for a writer for
// ever), and a link in the copy's place of a file is not read through.
TEST(PosixComparison, PipesAndLinksAreNotReadThrough) {
    TempDir dir;
    const Path original = dir / "original";
    const Path copy = dir / "copy";
    write_file(original / "pipe", "was a file");
    write_file(copy / "pipe", "was a file");
    write_file(original / "linked.txt", "SECRET");
    write_file(dir / "outside.txt", "SECRET");
    fs::create_directories(copy);
    fs::create_symlink(dir / "outside.txt", copy / "linked.txt");
    fs::remove(original / "pipe");
    ASSERT_EQ(0, mkfifo((original / "pipe").c_str(), 0600));
    ASSERT_EQ(0, mkfifo((copy / "copy only pipe").c_str(), 0600));

    Comparison result;
    ComparisonRun(result, {}).compare_trees(original, copy, CopyMode::general, {});
    EXPECT_EQ(0u, result.identical);
    EXPECT_EQ(std::vector<std::string>{path_text(original / "linked.txt")}, result.only_in_original);
    ASSERT_EQ(2u, result.unreadable.size()) << findings(result);
    for (const std::string& line : result.unreadable) EXPECT_NE(std::string::npos, line.find("pipe")) << line;
}

}  // namespace
}  // namespace vellmorn
