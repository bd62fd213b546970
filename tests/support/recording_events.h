#pragma once
// Records what a job posts, in order, so tests can check the exact sequence.

#include "jobs/job_events.h"
#include "support/timeless.h"

#include <string>
#include <vector>

namespace vellmorn::testing {

struct RecordedEvent {
    // busy, progress, progress_text, status, summary, restore_source, info, warning, error,
    // held_open
    std::string name;
    std::string text;  // the text, title + "|" + text for dialogs, the path's text form
    double number = 0;  // progress percentage, or 1/0 for busy
    std::string details = {};  // of an information, warning or error dialog
    friend bool operator==(const RecordedEvent&, const RecordedEvent&) = default;
};

class RecordingEvents : public JobEvents {
public:
    void set_busy(bool busy) override { events.push_back({"busy", "", busy ? 1.0 : 0.0}); }
    void set_progress(double percent) override { events.push_back({"progress", "", percent}); }
    void set_progress_text(const std::string& text) override { events.push_back({"progress_text", text, 0}); }
    void set_status(const std::string& text) override { events.push_back({"status", text, 0}); }
    void set_summary(const std::string& text) override { events.push_back({"summary", text, 0}); }
    void set_restore_source(const Path& set) override {
        events.push_back({"restore_source", path_text(set), 0});
    }
    void show_info(const std::string& title, const std::string& text, const std::string& details) override {
        events.push_back({"info", title + "|" + (mask_duration ? timeless(text) : text), 0, details});
    }
    void show_warning(const std::string& title, const std::string& text, const std::string& details) override {
        events.push_back({"warning", title + "|" + (mask_duration ? timeless(text) : text), 0, details});
    }
    void show_error(const std::string& title, const std::string& text, const std::string& details) override {
        events.push_back({"error", title + "|" + text, 0, details});
    }
    void files_held_open(std::uint64_t count) override {
        events.push_back({"held_open", "", static_cast<double>(count)});
    }

    // The texts of every event of one kind, in order.
    std::vector<std::string> texts(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& event : events) {
            if (event.name == name) out.push_back(event.text);
        }
        return out;
    }
    // The last event of a kind; fails the test's expectations with an empty event if none.
    // The text of the last dialog a job ended with, whichever kind it was.
    std::string final_text() const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->name == "info" || it->name == "warning" || it->name == "error") return it->text;
        }
        return "";
    }

    RecordedEvent last(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->name == name) return *it;
        }
        return {};
    }

    std::vector<RecordedEvent> events;
    // Whether the time a job took reads "{time}" in its final dialog: how long a job takes
    // on a busy machine is no part of what a test checks.
    bool mask_duration = true;
};

}  // namespace vellmorn::testing
