/*
 * Polls on a separate thread until no worker runs, then notes the time.
 */
#include "worker_end_watch.h"

#include "app/worker_launch.h"

namespace vellmorn {

void WorkerEndWatch::start() {
    thread_ = std::thread([this] {
        while (any_worker_running()) std::this_thread::sleep_for(POLL);
        ended_at_ = std::chrono::steady_clock::now();
    });
}

std::chrono::steady_clock::time_point WorkerEndWatch::ended_at() {
    // The join completes the write of ended_at_ before it is read; later calls skip it.
    if (thread_.joinable()) thread_.join();
    return ended_at_;
}

}  // namespace vellmorn
