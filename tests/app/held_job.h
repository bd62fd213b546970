#pragma once
// Holds a job's thread at one of its status lines until the test lets it go, so that what
// the test does meanwhile (Cancel, closing the window) meets the job at a known point of
// its work, however the threads happen to be timed.

#include "jobs/job_events.h"

#include <memory>
#include <string>

namespace vellmorn::testing {

class HeldJob {
public:
    // Holds the job that posts this status line, the first time it does.
    explicit HeldJob(std::string status);
    // Lets a held job go on: a test that ends early leaves no job waiting.
    ~HeldJob();
    HeldJob(const HeldJob&) = delete;
    HeldJob& operator=(const HeldJob&) = delete;

    // What the window's jobs are heard through (MainWindow::set_job_listener).
    std::shared_ptr<JobEvents> listener() const;
    // Whether a job is held at the line now, before the window has its post.
    bool holding() const;
    // Lets the held job go on; a job that reaches the line later passes it.
    void release();

private:
    struct Gate;
    class Listener;
    std::shared_ptr<Gate> gate_;
};

}  // namespace vellmorn::testing
