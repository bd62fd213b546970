#include "app/worker_launch.h"

#include "app/stderr_report.h"

#include <atomic>
#include <thread>

namespace vellmorn {

namespace {

std::atomic<int> running_workers{0};

}  // namespace

void launch_worker(std::function<void()> body) {
    running_workers.fetch_add(1);
    std::thread([body = std::move(body)] {
        // An exception leaving a thread would end the whole process.
        run_reporting_failures("job", body);
        running_workers.fetch_sub(1);
    }).detach();
}

bool any_worker_running() { return running_workers.load() > 0; }

}  // namespace vellmorn
