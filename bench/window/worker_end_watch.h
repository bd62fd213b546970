#pragma once
// Notes the moment the job's worker returns, which is right after its last post. A
// thread of its own polls for it, because the UI thread may be busy at that moment.

#include <atomic>
#include <chrono>
#include <thread>

namespace vellmorn {

class WorkerEndWatch {
public:
    static constexpr std::chrono::microseconds POLL{250};

    // Starts watching; a worker must be running already.
    void start();
    // Waits for the worker's end and gives its moment.
    std::chrono::steady_clock::time_point ended_at();

private:
    std::thread thread_;
    std::chrono::steady_clock::time_point ended_at_;
};

}  // namespace vellmorn
