#pragma once
// A few threads that copy single files while a walk goes on listing the tree. Work waits
// in a queue of bounded length, so memory stays flat however many files a tree holds.
//
// One rule ends the work early, whatever fails first: a piece of work (a stop, a full
// disk) or the caller itself (a folder its walk cannot make). From that moment nothing new
// starts: work still waiting in the queue is never started, and work made of several
// files stops before its next one (it asks ending()). Work already running ends in its own
// time (a stop ends a copy within the file), and only once no thread runs any is the first
// failure raised to the caller: from run, finish or end.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vellmorn {

class CopyWorkers {
public:
    // As many threads as the machine has cores, at most a few: more copies at once only
    // contend for the same disk and folders.
    static std::size_t default_count();

    explicit CopyWorkers(std::size_t threads = default_count());
    // Drops the work still waiting and waits for the work running.
    ~CopyWorkers();
    CopyWorkers(const CopyWorkers&) = delete;
    CopyWorkers& operator=(const CopyWorkers&) = delete;

    // Queues work, waiting while the queue is full. Raises the failure of earlier work.
    void run(std::function<void()> work);
    // Waits until every piece of work queued has run. Raises the first failure.
    void finish();
    // Ends the work because the caller failed: as if a piece of work had raised failure
    // (unless one already failed first). Raises the first failure once no work runs.
    [[noreturn]] void end(std::exception_ptr failure);
    // Whether the work is ending: a failure has been met, and no file may start.
    bool ending() const { return ending_.load(std::memory_order_acquire); }

private:
    void serve();
    void stop();
    void raise_failure();
    // Records failure when it is the first; drops the work waiting. Holds mutex_.
    void fail(std::exception_ptr failure);

    std::mutex mutex_;
    std::condition_variable work_waiting_;
    std::condition_variable room_or_idle_;
    std::deque<std::function<void()>> queue_;
    std::size_t running_ = 0;
    std::exception_ptr failure_;
    std::atomic<bool> ending_{false};
    bool closing_ = false;
    std::size_t queue_limit_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace vellmorn
