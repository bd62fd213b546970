#include "jobs/progress_text.h"
#include "jobs/work_progress.h"

#include <gtest/gtest.h>

namespace vellmorn {
namespace {

using namespace std::chrono_literals;

TEST(ProgressText, CountsSizesAndTimesReadCompactly) {
    EXPECT_EQ("0", count_text(0));
    EXPECT_EQ("999", count_text(999));
    EXPECT_EQ("1,204", count_text(1204));
    EXPECT_EQ("20,000", count_text(20000));
    EXPECT_EQ("1,234,567", count_text(1234567));

    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "0 bytes"},         {1, "1 byte"},          {1023, "1023 bytes"},      {1024, "1.0 KB"},
        {1536, "1.5 KB"},       {102400, "100 KB"},     {1048575, "1.0 MB"},       {15 * 1048576 + 314573, "15.3 MB"},
        {1288490188, "1.2 GB"}, {3650722201, "3.4 GB"}, {1099511627776, "1.0 TB"},
    };
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(text, size_text(bytes)) << bytes;

    const std::pair<std::chrono::seconds, const char*> times[] = {
        {0s, "about 5 s left"},    {41s, "about 45 s left"},         {59s, "about 60 s left"},
        {61s, "about 1 min left"}, {150s, "about 3 min left"},       {3569s, "about 59 min left"},
        {3600s, "about 1 h left"}, {4800s, "about 1 h 20 min left"},
    };
    for (const auto& [left, text] : times) EXPECT_EQ(text, time_left_text(left)) << left.count();

    EXPECT_EQ("1,204 of 20,000 files \u00b7 1.2 GB of 3.4 GB \u00b7 about 2 min left",
              progress_text(1204, 20000, 1288490188, 3650722201, 120s));
    EXPECT_EQ("0 of 1 file \u00b7 0 bytes of 10 bytes", progress_text(0, 1, 0, 10, std::nullopt));
    // A job that counts files alone shows no bytes.
    EXPECT_EQ("3 of 4 files", progress_text(3, 4, 0, 0, std::nullopt));
}

TEST(WorkProgress, FilesWeighTheirSizePlusAFixedCostAndTheTimeLeftFollowsThePace) {
    const auto start = WorkProgress::Clock::time_point();
    // Three small files and one of 100 times the fixed cost.
    WorkProgress progress({.files = 4, .bytes = 100 * FILE_COST + 30}, start);
    const double total = 4.0 * FILE_COST + 100.0 * FILE_COST + 30.0;
    for (int i = 0; i < 3; ++i) {
        progress.add_bytes(10);
        progress.end_file(true, [] { return std::uint64_t{10}; });
    }
    EXPECT_DOUBLE_EQ((3.0 * FILE_COST + 30.0) / total * 100.0, progress.percent());
    // The large file moves the bar while it copies.
    progress.add_bytes(50 * FILE_COST);
    const double half_way = (53.0 * FILE_COST + 30.0) / total * 100.0;
    EXPECT_DOUBLE_EQ(half_way, progress.percent());
    EXPECT_EQ(3u, progress.files_done());

    // No estimate too early; then the rest at the pace so far.
    EXPECT_EQ(std::nullopt, progress.time_left(start + 1s));
    const auto left = progress.time_left(start + 10s);
    ASSERT_TRUE(left);
    EXPECT_NEAR(10.0 * (100.0 - half_way) / half_way, static_cast<double>(left->count()), 0.5);
    EXPECT_EQ("3 of 4 files \u00b7 6.3 MB of 12.5 MB \u00b7 about 10 s left", progress.text(start + 10s));

    // A file that fails still counts for its size: the bar does not fall short at the end.
    progress.end_file(false, [] { return 100 * FILE_COST; });
    EXPECT_DOUBLE_EQ(100.0, progress.percent());
    EXPECT_EQ(std::nullopt, progress.time_left(start + 20s));
}

}  // namespace
}  // namespace vellmorn
