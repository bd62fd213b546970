#pragma once
// The log every backup leaves in its backup location, from the window or the command line:
// one plain text file a person can read later, each run's entry after the ones before (when,
// what, and the final dialog's words: the counts and every file not copied with its reason).
// Runs beyond a size are trimmed, oldest first.

#include "backupset/local_time.h"
#include "env/path.h"
#include "jobs/job_events.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vellmorn {

inline constexpr std::string_view BACKUP_LOG_NAME = "vellmorn-log.txt";
// Past this size the oldest entries go, until the log is under half of it.
inline constexpr std::uint64_t BACKUP_LOG_LIMIT = std::uint64_t{1} << 20;

// An entry of a log: a line "=== " with when and what, then body, indented.
std::string log_entry(const LocalTime& when, std::string_view what, const std::string& body);
// The entry of one run: the final dialog's title, text and details.
std::string backup_log_entry(const LocalTime& when, std::string_view what, const std::string& title,
                             const std::string& text, const std::string& details);

// Adds the entry to the log name in folder, written beside it and renamed into place, so a
// log cut short by a crash is never left. Raises OsError when it cannot be written.
void append_to_log(const Path& folder, std::string_view name, const std::string& entry);
inline void append_to_backup_log(const Path& backup_root, const std::string& entry) {
    append_to_log(backup_root, BACKUP_LOG_NAME, entry);
}

// The job's events, passed on to events; the final dialog is written to the log first, and
// when the log cannot be written the dialog says so.
class LoggedEvents final : public JobEvents {
public:
    LoggedEvents(JobEvents& events, Path backup_root, std::string what)
        : events_(events), backup_root_(std::move(backup_root)), what_(std::move(what)) {}

    void set_busy(bool busy) override { events_.set_busy(busy); }
    void set_progress(double percent) override { events_.set_progress(percent); }
    void set_progress_text(const std::string& text) override { events_.set_progress_text(text); }
    void set_status(const std::string& text) override { events_.set_status(text); }
    void set_summary(const std::string& text) override { events_.set_summary(text); }
    void set_restore_source(const Path& set) override { events_.set_restore_source(set); }
    void show_info(const std::string& title, const std::string& text, const std::string& details) override {
        events_.show_info(title, logged(title, text, details), details);
    }
    void show_warning(const std::string& title, const std::string& text, const std::string& details) override {
        events_.show_warning(title, logged(title, text, details), details);
    }
    void show_error(const std::string& title, const std::string& text, const std::string& details) override {
        events_.show_error(title, logged(title, text, details), details);
    }
    void job_ended(JobEnd end) override { events_.job_ended(end); }
    void files_held_open(std::uint64_t count) override { events_.files_held_open(count); }

private:
    // The dialog's text, with a line more when the log could not take it.
    std::string logged(const std::string& title, const std::string& text, const std::string& details);

    JobEvents& events_;
    Path backup_root_;
    std::string what_;
};

}  // namespace vellmorn
