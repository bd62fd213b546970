#pragma once
// The window's side of JobEvents: every call from the worker is posted to the UI thread,
// in order, with its values copied. A post that arrives after the window is gone is
// dropped.

#include "app/main_window.h"
#include "jobs/job_events.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace vellmorn {

class WindowEvents : public JobEvents {
public:
    // Made on the UI thread, at launch. listener, when given, hears every call first, on
    // the calling thread (see MainWindow::set_job_listener).
    explicit WindowEvents(MainWindow& window, std::shared_ptr<JobEvents> listener = nullptr)
        : window_(&window), listener_(std::move(listener)) {}

    void set_busy(bool busy) override;
    void set_progress(double percent) override;
    void set_progress_text(const std::string& text) override;
    void set_status(const std::string& text) override;
    void set_summary(const std::string& text) override;
    void set_restore_source(const Path& backup_set) override;
    void show_info(const std::string& title, const std::string& text, const std::string& details) override;
    void show_warning(const std::string& title, const std::string& text, const std::string& details) override;
    void show_error(const std::string& title, const std::string& text, const std::string& details) override;
    // Kept for the final dialog, after which the window offers to copy them elevated.
    void files_held_open(std::uint64_t count) override;

private:
    void post(std::function<void(MainWindow&)> action) const;

    QPointer<MainWindow> window_;
    std::uint64_t held_open_ = 0;  // told by the worker, on its thread
    std::shared_ptr<JobEvents> listener_;
};

}  // namespace vellmorn
