#pragma once
// How a job reports to whoever runs it. The window implements this by posting every call
// to its UI thread in order; tests and the headless driver record the calls.

#include "env/path.h"

#include <cstdint>
#include <string>

namespace vellmorn {

// A job that finished did all it was asked, or finished with problems: a file it could not
// copy, a file damaged or missing in a backup, a backup found damaged.
enum class JobEnd { done, done_with_problems, failed, cancelled };

class JobEvents {
public:
    virtual ~JobEvents() = default;
    virtual void set_busy(bool busy) = 0;
    virtual void set_progress(double percent) = 0;
    // The bar's own text ("1,204 of 20,000 files · 1.2 GB of 3.4 GB · about 2 min left");
    // empty for none.
    virtual void set_progress_text(const std::string& text) = 0;
    virtual void set_status(const std::string& text) = 0;
    virtual void set_summary(const std::string& text) = 0;
    // Makes the new backup set the restore source.
    virtual void set_restore_source(const Path& backup_set) = 0;
    // The final dialog of a finished job: information, or a warning when the result is
    // incomplete. details (empty when there is nothing to list) holds every failed and
    // missing item in full, behind the dialog's "Show Details...".
    virtual void show_info(const std::string& title, const std::string& text, const std::string& details) = 0;
    virtual void show_warning(const std::string& title, const std::string& text, const std::string& details) = 0;
    // The error dialog of a failed job: text is what went wrong, details the diagnostic
    // report behind "Show Details..." (the kind of failure and the step it arose in).
    virtual void show_error(const std::string& title, const std::string& text, const std::string& details) = 0;

    // How the job ended, told once just before set_busy(false): for whoever must tell a
    // script (the driver's exit status). The window has its dialogs.
    virtual void job_ended(JobEnd) {}
    // Files another program held open that a backup did not copy because it did not run
    // elevated, told before the final dialog: whoever shows it may offer to run elevated.
    virtual void files_held_open(std::uint64_t count) { (void)count; }
};

}  // namespace vellmorn
