#pragma once
// The frame every job runs in. It posts the first events, catches every failure of the
// job's own steps, reports the success or the failure, and posts set_busy(false) last. The
// words of those reports are in job_texts.h.

#include "env/path.h"
#include "jobs/copy_numbers.h"
#include "jobs/job_events.h"

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vellmorn {

// What a job says in its status line and dialogs. Each job's table is in job_texts.h, which
// includes this header, so the frame only names the type here.
struct JobTexts;

// A job's own failure, with the text a person reads in the error dialog.
class JobError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a finished job body hands back to the frame.
struct JobOutcome {
    std::string summary_text;  // the summary line beside the progress bar
    // What the final dialog says of the items: result_lines.h for copies, a job's own
    // sentence for the others.
    std::string result_text = {};
    std::optional<Path> backup_set;  // set by backups: the new set becomes the restore source
    // Set by restores: where they wrote, which the final dialog names.
    std::vector<Path> restored_to = {};
    std::string details = {};      // every failed and missing item and every note, for the final dialog
    bool files_failed = false;     // a file could not be copied
    bool nothing_copied = false;   // no item was done: such a set is no restore source
    std::vector<std::string> notes = {};  // said in the final dialog itself
    bool warns = false;  // a note tells of something the person may lose: the final dialog warns
    // Said in the final dialog after the notes, without a warning: what to do next.
    std::vector<std::string> advice = {};
    std::optional<Path> removed_set = {};  // a backup's set, removed because nothing was copied
    std::string stop_report = {};  // of a stopped job: what was and was not done
    bool cancelled = false;        // stopped on request: never reported as a success
    CopyNumbers numbers = {};      // what the copies wrote, found identical and failed
    std::string linked_since = {};  // a backup's: when the set it linked files from was made
    // A deletion's: the bytes the deleted files took that no other backup still holds.
    std::optional<std::uint64_t> freed = std::nullopt;
};

// A JobStep holds the name of the step a job is in, so that the diagnostic report of a
// failure can say where it arose.
class JobStep {
public:
    void set(std::string step) { step_ = std::move(step); }
    const std::string& get() const { return step_; }

private:
    std::string step_ = "starting";
};

using JobBody = std::function<JobOutcome(JobStep& step)>;
using JobClock = std::function<std::chrono::steady_clock::time_point()>;

// run_job_frame runs body inside the frame and returns whether the job finished, that is,
// neither failed nor stopped. The final dialog says how long the job took, measured by clock.
bool run_job_frame(const JobTexts& texts, JobEvents& events, const JobBody& body,
                   const JobClock& clock = std::chrono::steady_clock::now);

}  // namespace vellmorn
