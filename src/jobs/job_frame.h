#pragma once
// The frame every job runs in: the first posted actions, one catch-all around the job's
// own steps, the success or failure report, and set_busy(false) last.

#include "env/path.h"
#include "jobs/copy_numbers.h"
#include "jobs/job_events.h"

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

// What a job says in the status line and its final dialogs; each instance names every text.
struct JobTexts {
    std::string_view preparing_status;  // the status line from the start
    std::string_view success_status;    // the status line after success; a backup's is followed by the set's path
    std::string_view info_title;        // the final dialog after success
    std::string_view info_head;         // its first line
    std::string_view failure_head;      // the status line after a failure, and the error dialog's first line
    std::string_view error_title;       // the error dialog
    std::string_view cancelled_status;  // the status line after a stop, also the first line of its dialog
    std::string_view cancelled_title;   // the dialog after a stop
    // How the final dialog counts the files; a job that copies nothing names none.
    const NumberWords* numbers = nullptr;
};

extern const JobTexts PROFILE_BACKUP_TEXTS;
extern const JobTexts PROFILE_RESTORE_TEXTS;
extern const JobTexts CHROME_BACKUP_TEXTS;
extern const JobTexts CHROME_RESTORE_TEXTS;

// A job's own failure, with the text a person reads in the error dialog.
class JobError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a finished job body hands back to the frame.
struct JobOutcome {
    std::string summary_text;
    std::optional<Path> backup_set;  // set by backups: the new set becomes the restore source
    // Set by restores: where they wrote, which the final dialog names.
    std::vector<Path> restored_to = {};
    std::string details = {};      // every failed and missing item and every note, for the final dialog
    bool files_failed = false;     // a file could not be copied
    bool nothing_copied = false;   // no item was done: such a set is no restore source
    std::vector<std::string> notes = {};  // said in the final dialog itself, which then warns
    std::optional<Path> removed_set = {};  // a backup's set, removed because nothing was copied
    std::string stop_report = {};  // of a stopped job: what was and was not done
    bool cancelled = false;        // stopped on request: never reported as a success
    CopyNumbers numbers = {};      // what the copies wrote, found identical and failed
    std::string linked_since = {};  // a backup's: when the set it linked files from was made
};

// Names the step a job is in, for the diagnostic report of a failure.
class JobStep {
public:
    void set(std::string step) { step_ = std::move(step); }
    const std::string& get() const { return step_; }

private:
    std::string step_ = "starting";
};

using JobBody = std::function<JobOutcome(JobStep& step)>;
using JobClock = std::function<std::chrono::steady_clock::time_point()>;

// Runs body inside the frame; returns whether it finished, neither failed nor stopped. The
// final dialog says how long the job took by clock.
bool run_job_frame(const JobTexts& texts, JobEvents& events, const JobBody& body,
                   const JobClock& clock = std::chrono::steady_clock::now);

// The final dialog's text after a job finished: its head ("... completed with problems:"
// when files failed), its numbers, where it saved or restored, the summary line and the
// notes.
std::string finished_text(const JobTexts& texts, const JobOutcome& outcome, std::chrono::milliseconds duration);

// Said first by a backup that copied nothing, in its status line and final dialog.
inline constexpr std::string_view NOTHING_COPIED = "Nothing was copied.";

// Said first in the error dialog when the job stopped because the disk it wrote to is full.
inline constexpr std::string_view DESTINATION_FULL =
    "The destination is full: there is no space left on it. Free some space there, then run the job again.";

// The error dialog's text, what a person reads: head, DESTINATION_FULL when the job ran out
// of space, and the message.
std::string failure_text(std::string_view failure_head, const std::exception* error);

// The diagnostic report behind the error dialog's "Show Details...": the kind of failure
// and the job step in which it arose.
std::string failure_details(const std::exception* error, std::string_view step);

}  // namespace vellmorn
