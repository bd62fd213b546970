#include "copy/copy_workers.h"

#include <algorithm>

namespace vellmorn {

namespace {

constexpr std::size_t MAX_WORKERS = 4;
// Pieces of work waiting per thread: enough that a thread done with one never waits for
// the walk, few enough to keep the folders they hold open to a handful.
constexpr std::size_t WAITING_PER_WORKER = 4;

}  // namespace

std::size_t CopyWorkers::default_count() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MAX_WORKERS);
}

CopyWorkers::CopyWorkers(std::size_t threads) {
    const std::size_t count = std::max<std::size_t>(threads, 1);
    queue_limit_ = count * WAITING_PER_WORKER;
    threads_.reserve(count);
    try {
        for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { serve(); });
    } catch (...) {
        stop();
        throw;
    }
}

CopyWorkers::~CopyWorkers() { stop(); }

void CopyWorkers::stop() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        queue_.clear();
    }
    work_waiting_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

void CopyWorkers::raise_failure() {
    if (failure_) std::rethrow_exception(failure_);
}

void CopyWorkers::fail(std::exception_ptr failure) {
    if (failure_) return;
    failure_ = std::move(failure);
    ending_.store(true, std::memory_order_release);
    queue_.clear();
}

void CopyWorkers::end(std::exception_ptr failure) {
    std::unique_lock lock(mutex_);
    fail(std::move(failure));
    room_or_idle_.wait(lock, [this] { return running_ == 0; });
    std::rethrow_exception(failure_);
}

void CopyWorkers::run(std::function<void()> work) {
    std::unique_lock lock(mutex_);
    // A full queue is let drain to half before the caller goes on: it then queues several
    // pieces for each time it waits, and the threads wake it that much less often.
    if (queue_.size() >= queue_limit_) {
        room_or_idle_.wait(lock, [this] { return failure_ || queue_.size() <= queue_limit_ / 2; });
    }
    if (failure_) {
        room_or_idle_.wait(lock, [this] { return running_ == 0; });
        raise_failure();
    }
    queue_.push_back(std::move(work));
    lock.unlock();
    work_waiting_.notify_one();
}

void CopyWorkers::finish() {
    std::unique_lock lock(mutex_);
    room_or_idle_.wait(lock, [this] { return failure_ || (queue_.empty() && running_ == 0); });
    // Work still running may touch what the caller is about to release; the failure
    // already dropped the work waiting.
    room_or_idle_.wait(lock, [this] { return running_ == 0; });
    raise_failure();
}

void CopyWorkers::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_waiting_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (closing_) return;
        std::function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        const bool room = queue_.size() == queue_limit_ / 2;
        lock.unlock();
        if (room) room_or_idle_.notify_all();
        std::exception_ptr failed;
        try {
            work();
        } catch (...) {
            failed = std::current_exception();
        }
        work = nullptr;
        lock.lock();
        --running_;
        if (failed) fail(failed);
        // Only a failure or the last piece running ending is awaited.
        if (failed || running_ == 0) room_or_idle_.notify_all();
    }
}

}  // namespace vellmorn
