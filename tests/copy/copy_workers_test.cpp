// Copies of single files run on a few threads while the walk goes on: what the caller
// hears still comes one report at a time, every file once, and a stop or a failure ends
// the copies before the call returns.

#include "copy/copy_engine.h"
#include "copy/copy_workers.h"
#include "copy/partial_file.h"
#include "support/temp_dir.h"
#include "tree_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace vellmorn {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::tree_listing;
using testing::write_file;
namespace fs = std::filesystem;

TEST(CopyWorkers, AFailureDropsTheWaitingWorkAndIsRaised) {
    CopyWorkers workers(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran_after{0};
    workers.run([released] {
        released.wait();
        throw std::runtime_error("disk full");
    });
    for (int i = 0; i < 3; ++i) workers.run([&] { ++ran_after; });
    release.set_value();
    EXPECT_THROW(
        {
            try {
                workers.finish();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ("disk full", error.what());
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(0, ran_after.load());
    // Nothing more is taken once a piece of work has failed.
    EXPECT_THROW(workers.run([&] { ++ran_after; }), std::runtime_error);
    EXPECT_EQ(0, ran_after.load());
}

TEST(CopyWorkers, EndingWaitsForTheWorkRunning) {
    std::atomic<bool> finished{false};
    std::promise<void> started;
    {
        CopyWorkers workers(2);
        workers.run([&] {
            started.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished = true;
        });
        started.get_future().wait();
    }
    EXPECT_TRUE(finished.load());
}

// Hears reports and notes whether two ever overlapped.
class ReportGuard final : public CopyObserver {
public:
    void bytes_copied(std::uint64_t) override { enter(); }
    void file_ended(const Path&, bool) override {
        enter();
        ++ended;
    }
    void enter() {
        if (inside_.fetch_add(1) != 0) overlapped = true;
        std::this_thread::yield();
        inside_.fetch_sub(1);
    }
    std::atomic<bool> overlapped{false};
    std::atomic<int> ended{0};

private:
    std::atomic<int> inside_{0};
};

void write_tree(const Path& root, int folders, int files_per_folder) {
    for (int f = 0; f < folders; ++f) {
        for (int i = 0; i < files_per_folder; ++i) {
            std::string name = "f";
            name.append(std::to_string(f)).append("/sub/file").append(std::to_string(i)).append(".txt");
            write_file(root / name, name + std::string(static_cast<std::size_t>(i) * 97, 'x'));
        }
    }
}

TEST(CopyTree, ManyFilesAreEachCopiedAndReportedOnceOneReportAtATime) {
    TempDir dir;
    write_tree(dir / "src", 20, 30);
    ReportGuard guard;
    int steps = 0;
    FailedFiles failed;
    const CopyControl control{nullptr, &guard};
    EXPECT_TRUE(copy_tree_with_progress(
        dir / "src", dir / "dst",
        [&](int step) {
            guard.enter();
            steps += step;
        },
        &failed, CopyMode::general, std::nullopt, LinkRule::pass_over, control));
    EXPECT_FALSE(guard.overlapped.load());
    EXPECT_EQ(600, steps);
    EXPECT_EQ(600, guard.ended.load());
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(tree_listing(dir / "src"), tree_listing(dir / "dst"));
    for (const auto& entry : fs::recursive_directory_iterator(dir / "src")) {
        if (!entry.is_regular_file()) continue;
        const Path copy = dir / "dst" / fs::relative(entry.path(), dir / "src");
        ASSERT_EQ(read_file(entry.path()), read_file(copy)) << path_text(copy);
    }
}

// Stops once some files have ended: the call raises, and when it has returned no copy
// still writes: the destination stays as it was left, with no temporary file in it and
// every file there whole.
class StopAfter final : public CopyObserver {
public:
    StopAfter(CancelFlag& cancel, int files) : cancel_(cancel), files_(files) {}
    void bytes_copied(std::uint64_t) override {}
    void file_ended(const Path&, bool) override {
        if (--files_ == 0) cancel_.request();
    }

private:
    CancelFlag& cancel_;
    int files_;
};

TEST(CopyTree, AStopEndsEveryCopyBeforeTheCallReturns) {
    TempDir dir;
    write_tree(dir / "src", 10, 60);
    CancelFlag cancel;
    StopAfter stop(cancel, 50);
    EXPECT_THROW(copy_tree_with_progress(dir / "src", dir / "dst", {}, nullptr, CopyMode::general, std::nullopt,
                                         LinkRule::pass_over, CopyControl{&cancel, &stop}),
                 CopyCancelled);
    const std::set<std::string> left = tree_listing(dir / "dst");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(left, tree_listing(dir / "dst"));
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "dst")) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_FALSE(is_partial_file_name(path_name(entry.path()))) << path_text(entry.path());
        EXPECT_EQ(read_file(dir / "src" / fs::relative(entry.path(), dir / "dst")), read_file(entry.path()));
    }
    EXPECT_GE(files, 50u);
    EXPECT_LT(files, 600u);
}

}  // namespace
}  // namespace vellmorn
