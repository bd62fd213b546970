// A chain of folders far deeper than any path the system takes in one call: a copy of it
// is whole, so is the copy back, and a comparison reads both sides to the bottom.

#include "copy/copy_engine.h"
#include "copy/count.h"
#include "copy/tree_comparison.h"
#include "support/temp_dir.h"
#include "tree_helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace vellmorn {
namespace {

using testing::copy_recorded;
using testing::CopyRecord;
using testing::TempDir;

constexpr int LEVELS = 3000;
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Goes down `levels` folders named "d" from top, one open folder at a time; -1 when one
// is missing.
int open_bottom(const Path& top, int levels) {
    int fd = open(top.c_str(), FOLDER_FLAGS);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        const int child = openat(fd, "d", FOLDER_FLAGS);
        close(fd);
        fd = child;
    }
    return fd;
}

// Writes the file name, with content, into the bottom folder of the chain at top.
void write_bottom(const Path& top, int levels, const char* name, const std::string& content) {
    const int fd = open_bottom(top, levels);
    ASSERT_GE(fd, 0);
    const int file = openat(fd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    close(fd);
    ASSERT_EQ(static_cast<ssize_t>(content.size()), write(file, content.data(), content.size()));
    close(file);
}

void make_chain(const Path& top, int levels, const std::string& content) {
    std::filesystem::create_directories(top);
    int fd = open(top.c_str(), FOLDER_FLAGS);
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(0, mkdirat(fd, "d", 0755));
        const int child = openat(fd, "d", FOLDER_FLAGS);
        close(fd);
        fd = child;
    }
    close(fd);
    write_bottom(top, levels, "bottom.txt", content);
}

std::string read_bottom(const Path& top, int levels) {
    const int fd = open_bottom(top, levels);
    if (fd < 0) return "(missing folder)";
    const int file = openat(fd, "bottom.txt", O_RDONLY | O_CLOEXEC);
    close(fd);
    if (file < 0) return "(missing file)";
    char buffer[256];
    const ssize_t got = read(file, buffer, sizeof buffer);
    close(file);
    return got < 0 ? "(unreadable)" : std::string(buffer, static_cast<std::size_t>(got));
}

// Paths this long cannot be removed by path: from the bottom up, one open folder at a time.
void remove_chain(const Path& top, int levels) {
    int fd = open_bottom(top, levels);
    if (fd < 0) return;
    for (const char* name : {"bottom.txt", "same.txt"}) unlinkat(fd, name, 0);
    for (int i = 0; i < levels; ++i) {
        const int parent = openat(fd, "..", FOLDER_FLAGS);
        close(fd);
        fd = parent;
        unlinkat(fd, "d", AT_REMOVEDIR);
    }
    close(fd);
}

TEST(Depth, ThreeThousandNestedFoldersCopyThereAndBack) {
    TempDir dir;
    make_chain(dir / "src", LEVELS, "at the bottom");
    EXPECT_EQ(1u, count_files_in_path(dir / "src").files);

    const CopyRecord there = copy_recorded(dir / "src", dir / "set");
    EXPECT_TRUE(there.failures.empty());
    EXPECT_EQ(1u, there.copied.size());
    EXPECT_EQ("at the bottom", read_bottom(dir / "set", LEVELS));

    // Restored over a copy whose bottom file differs, as a restore onto the profile does.
    make_chain(dir / "back", LEVELS, "changed since");
    const CopyRecord back = copy_recorded(CopyPlace(dir.path(), "set"), CopyPlace(dir.path(), "back"));
    EXPECT_TRUE(back.failures.empty());
    EXPECT_EQ(1u, back.copied.size());
    EXPECT_EQ("at the bottom", read_bottom(dir / "back", LEVELS));

    // Verified at that depth: a file the same on both sides, and one changed since.
    write_bottom(dir / "src", LEVELS, "same.txt", "the same");
    write_bottom(dir / "set", LEVELS, "same.txt", "the same");
    write_bottom(dir / "src", LEVELS, "bottom.txt", "changed since");
    Comparison result;
    ComparisonRun(result, {}).compare_trees(dir / "src", dir / "set", CopyMode::general, {});
    EXPECT_EQ(1u, result.identical);
    ASSERT_EQ(1u, result.differ.size());
    EXPECT_TRUE(result.differ[0].ends_with("/d/bottom.txt")) << result.differ[0].substr(result.differ[0].size() - 40);
    EXPECT_TRUE(result.unreadable.empty()) << result.unreadable.front();

    for (const char* name : {"src", "set", "back"}) remove_chain(dir / name, LEVELS);
}

}  // namespace
}  // namespace vellmorn
