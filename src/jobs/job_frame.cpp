/*
 * Wraps a job body between an opening and a closing run of events and turns what the body returns
 * or throws into a cancelled, finished or failed report. The outcome sits in an optional, so an
 * empty one after the try block means the body threw, and the later branches rest on that. The
 * final dialog, job_ended and set_busy(false) follow in that order.
 */
#include "jobs/job_frame.h"

#include "jobs/job_texts.h"

namespace vellmorn {

bool run_job_frame(const JobTexts& texts, JobEvents& events, const JobBody& body, const JobClock& clock) {
    const auto started = clock();
    events.set_busy(true);
    events.set_progress(0.0);
    events.set_progress_text("");
    events.set_status(std::string(texts.preparing_status));
    events.set_summary("Last result: Working...");

    // Declared outside the try block so that the handlers can still read the last step name the
    // body set before it threw.
    JobStep step;
    std::optional<JobOutcome> outcome;
    std::string error_text;
    std::string error_details;
    try {
        outcome = body(step);
    } catch (const std::exception& error) {
        error_text = failure_text(texts.failure_head, &error);
        error_details = failure_details(&error, step.get());
    } catch (...) {
        error_text = failure_text(texts.failure_head, nullptr);
        error_details = failure_details(nullptr, step.get());
    }

    // Tested before the finished case: a stopped job has an outcome too, and would otherwise be
    // shown at 100 percent with the success text.
    if (outcome && outcome->cancelled) {
        // The bar keeps what was reached, and the restore source does not change.
        const std::string status(texts.cancelled_status);
        events.set_status(status);
        events.set_summary("Last result: Cancelled");
        events.show_warning(std::string(texts.cancelled_title), status + "\n\n" + outcome->stop_report,
                            outcome->details);
    } else if (outcome) {
        const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(clock() - started);
        const std::string info = finished_text(texts, *outcome, duration);
        std::string status = outcome->removed_set ? std::string(NOTHING_COPIED) : std::string(texts.success_status);
        if (outcome->backup_set) {
            // A set that holds nothing would only hide the last useful one as the restore source.
            if (!outcome->nothing_copied) events.set_restore_source(*outcome->backup_set);
            status += path_text(*outcome->backup_set);
        }
        events.set_progress(100.0);
        events.set_status(status);
        events.set_summary(outcome->summary_text);
        // Most notes inform. A failure, a job that did nothing or a note of something the
        // person may lose earns the warning icon.
        if (outcome->files_failed || outcome->nothing_copied || outcome->warns) {
            events.show_warning(std::string(texts.info_title), info, outcome->details);
        } else {
            events.show_info(std::string(texts.info_title), info, outcome->details);
        }
    } else {
        events.set_status(std::string(texts.failure_head));
        events.set_summary("Last result: Failed");
        events.show_error(std::string(texts.error_title), error_text, error_details);
    }
    // The order of the tests decides the result. A restore stopped after two files failed carries
    // both cancelled and files_failed, and ends as cancelled.
    events.job_ended(!outcome                 ? JobEnd::failed
                     : outcome->cancelled       ? JobEnd::cancelled
                     : outcome->files_failed    ? JobEnd::done_with_problems
                                                : JobEnd::done);
    events.set_busy(false);
    // Failed files do not turn this false: a job that ran to its end with problems still counts as
    // finished.
    return outcome.has_value() && !outcome->cancelled;
}

}  // namespace vellmorn
