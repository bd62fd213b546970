// Comparing originals with their copies where a file is held open without sharing, as a
// running program holds it.

#include "copy/tree_comparison.h"
#include "support/system_words.h"
#include "support/temp_dir.h"
#include "tree_helpers.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace vellmorn {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(WindowsComparison, AFileInUseIsListedAndTheRestCompared) {
    TempDir dir;
    const Path original = dir / "original";
    const Path copy = dir / "copy";
    for (const Path& side : {original, copy}) {
        write_file(side / "a.txt", "a");
        write_file(side / "sub/in use.txt", "held");
    }
    // The share mode of 0 refuses a second open of this file for as long as the handle lives, even
    // from this same process, so the comparison below meets the sharing violation itself.
    const HANDLE held = CreateFileW((original / "sub/in use.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    Comparison result;
    int checked = 0;
    ComparisonRun(result, [&checked] { ++checked; }).compare_trees(original, copy, CopyMode::general, {});
    // Closed before the checks, because a failing ASSERT returns from the test at once and an open
    // handle would keep the folder from being deleted.
    CloseHandle(held);

    EXPECT_EQ(1u, result.identical);
    EXPECT_TRUE(result.differ.empty());
    EXPECT_TRUE(result.only_in_original.empty());
    EXPECT_TRUE(result.only_in_copy.empty());
    ASSERT_EQ(1u, result.unreadable.size());
    EXPECT_EQ("Could not open file: " + testing::failure_words(ERROR_SHARING_VIOLATION) + ": " +
                  path_text(original / "sub/in use.txt"),
              result.unreadable[0]);
    // One step for each file on each side: two files times two sides makes 4, the unreadable one
    // counted too.
    EXPECT_EQ(4, checked);
}

}  // namespace
}  // namespace vellmorn
