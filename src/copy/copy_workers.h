#pragma once
// A few threads that copy single files while a walk goes on listing the tree. Work waits
// in a queue of bounded length, so memory stays flat however many files a tree holds.
// The first failure that a piece of work raises (a stop, a full disk) ends the rest: work
// still waiting is dropped, and the failure is raised to the walk when it next hands work
// over, or when it waits for the end.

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

private:
    void serve();
    void stop();
    void raise_failure();

    std::mutex mutex_;
    std::condition_variable work_waiting_;
    std::condition_variable room_or_idle_;
    std::deque<std::function<void()>> queue_;
    std::size_t running_ = 0;
    std::exception_ptr failure_;
    bool closing_ = false;
    std::size_t queue_limit_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace vellmorn
