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

// The caller's own failure (the walk's) ends the work as a failed piece of work does:
// nothing waiting starts, the work running ends first, then the failure is raised.
TEST(CopyWorkers, TheCallersFailureEndsTheWorkTheSameWay) {
    CopyWorkers workers(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> end_returned{false};
    std::atomic<bool> running_finished{false};
    std::atomic<int> ran_after{0};
    std::promise<void> started;
    workers.run([&, released] {
        started.set_value();
        released.wait();
        EXPECT_FALSE(end_returned.load()) << "end returned while work still ran";
        running_finished = true;
    });
    for (int i = 0; i < 3; ++i) workers.run([&] { ++ran_after; });
    started.get_future().wait();
    auto ended = std::async(std::launch::async, [&] {
        try {
            workers.end(std::make_exception_ptr(std::runtime_error("folder could not be made")));
        } catch (...) {
            end_returned = true;
            throw;
        }
    });
    while (!workers.ending()) std::this_thread::yield();
    release.set_value();
    EXPECT_THROW(ended.get(), std::runtime_error);
    EXPECT_TRUE(running_finished.load());
    EXPECT_EQ(0, ran_after.load());
    EXPECT_THROW(workers.finish(), std::runtime_error);
}

// Whichever failure came first is the one raised.
TEST(CopyWorkers, TheFirstFailureIsTheOneRaised) {
    CopyWorkers workers(1);
    workers.run([] { throw std::runtime_error("disk full"); });
    while (!workers.ending()) std::this_thread::yield();
    try {
        workers.end(std::make_exception_ptr(std::logic_error("later")));
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("disk full", error.what());
    } catch (...) {
        ADD_FAILURE() << "not the first failure";
    }
}

// Work made of several files sees the end between them: once a piece has failed,
// ending() holds before the caller hears of it.
TEST(CopyWorkers, RunningWorkSeesTheEndBetweenItsFiles) {
    CopyWorkers workers(2);
    std::promise<void> fail_now;
    std::promise<void> batch_started;
    std::promise<void> go_on;
    std::shared_future<void> fail_signal = fail_now.get_future().share();
    std::shared_future<void> go_on_signal = go_on.get_future().share();
    std::atomic<int> files_after{0};
    workers.run([fail_signal] {
        fail_signal.wait();
        throw std::runtime_error("disk full");
    });
    workers.run([&, go_on_signal] {
        batch_started.set_value();
        go_on_signal.wait();
        for (int file = 0; file < 32; ++file) {
            if (workers.ending()) return;
            ++files_after;
        }
    });
    batch_started.get_future().wait();
    fail_now.set_value();
    while (!workers.ending()) std::this_thread::yield();
    go_on.set_value();
    EXPECT_THROW(workers.finish(), std::runtime_error);
    EXPECT_EQ(0, files_after.load());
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
class ReportGuard final : public CopyReport {
public:
    void bytes_copied(std::uint64_t) override { enter(); }
    void file_copied(const PathOnDemand&, const FileInPlace&) override {
        enter();
        ++ended;
    }
    void file_failed(const FailedFile&) override {
        enter();
        ++ended;
        ++failed;
    }
    void enter() {
        if (inside_.fetch_add(1) != 0) overlapped = true;
        std::this_thread::yield();
        inside_.fetch_sub(1);
    }
    std::atomic<bool> overlapped{false};
    std::atomic<int> ended{0};
    std::atomic<int> failed{0};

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
    copy_item(dir / "src", dir / "dst", {}, guard);
    EXPECT_FALSE(guard.overlapped.load());
    EXPECT_EQ(600, guard.ended.load());
    EXPECT_EQ(0, guard.failed.load());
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
class StopAfter final : public CopyReport {
public:
    StopAfter(CancelFlag& cancel, int files) : cancel_(cancel), files_(files) {}
    void bytes_copied(std::uint64_t) override {}
    void file_copied(const PathOnDemand&, const FileInPlace&) override {
        if (--files_ == 0) cancel_.request();
    }
    void file_failed(const FailedFile&) override { ADD_FAILURE() << "no file may fail here"; }

private:
    CancelFlag& cancel_;
    int files_;
};

TEST(CopyTree, AStopEndsEveryCopyBeforeTheCallReturns) {
    TempDir dir;
    write_tree(dir / "src", 10, 60);
    CancelFlag cancel;
    StopAfter stop(cancel, 50);
    EXPECT_THROW(copy_item(dir / "src", dir / "dst", {.cancel = &cancel}, stop), CopyCancelled);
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
