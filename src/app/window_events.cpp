#include "app/window_events.h"

#include <QCoreApplication>

namespace vellmorn {

void WindowEvents::post(std::function<void(MainWindow&)> action) const {
    // Posted to the application object, which outlives the window, and the window
    // pointer is tested on the UI thread, where the window is destroyed: so no post ever
    // reaches a window that is gone, whenever it is closed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window = window_, action = std::move(action)] {
            if (window) action(*window);
        },
        Qt::QueuedConnection);
}

void WindowEvents::set_busy(bool busy) {
    if (listener_) listener_->set_busy(busy);
    post([busy](MainWindow& window) { window.set_busy(busy); });
}

void WindowEvents::set_progress(double percent) {
    if (listener_) listener_->set_progress(percent);
    post([percent](MainWindow& window) { window.set_progress(percent); });
}

void WindowEvents::set_progress_text(const std::string& text) {
    if (listener_) listener_->set_progress_text(text);
    post([text](MainWindow& window) { window.set_progress_text(text); });
}

void WindowEvents::set_status(const std::string& text) {
    if (listener_) listener_->set_status(text);
    post([text](MainWindow& window) { window.set_status(text); });
}

void WindowEvents::set_summary(const std::string& text) {
    if (listener_) listener_->set_summary(text);
    post([text](MainWindow& window) { window.set_summary(text); });
}

void WindowEvents::set_restore_source(const Path& backup_set) {
    if (listener_) listener_->set_restore_source(backup_set);
    post([backup_set](MainWindow& window) { window.set_restore_source(backup_set); });
}

// A job's dialogs come at its end: a question whether to stop it no longer means anything.
void WindowEvents::show_info(const std::string& title, const std::string& text, const std::string& details) {
    if (listener_) listener_->show_info(title, text, details);
    post([title, text, details](MainWindow& window) {
        window.withdraw_close_question();
        window.dialogs().show_info(title, text, details);
    });
}

void WindowEvents::show_warning(const std::string& title, const std::string& text, const std::string& details) {
    if (listener_) listener_->show_warning(title, text, details);
    post([title, text, details, held = held_open_](MainWindow& window) {
        window.withdraw_close_question();
        window.dialogs().show_warning(title, text, details);
        if (held > 0) window.offer_to_copy_held_files(held);
    });
}

void WindowEvents::files_held_open(std::uint64_t count) {
    if (listener_) listener_->files_held_open(count);
    held_open_ = count;
}

void WindowEvents::show_error(const std::string& title, const std::string& text, const std::string& details) {
    if (listener_) listener_->show_error(title, text, details);
    post([title, text, details](MainWindow& window) {
        window.withdraw_close_question();
        window.dialogs().show_error(title, text, details);
    });
}

}  // namespace vellmorn
