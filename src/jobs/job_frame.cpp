#include "jobs/job_frame.h"

#include "backupset/manifest_reader.h"
#include "env/errors.h"

#include <filesystem>
#include <new>
#include <typeinfo>

namespace vellmorn {

const JobTexts PROFILE_BACKUP_TEXTS{.preparing_status = "Preparing profile backup...",
                                    .success_status = "Profile backup completed: ",
                                    .info_title = "Backup Finished",
                                    .info_head = "Profile backup completed.",
                                    .failure_head = "Profile backup failed.",
                                    .error_title = "Backup Failed",
                                    .cancelled_status = "Backup cancelled",
                                    .cancelled_title = "Backup Cancelled",
                                    .numbers = &BACKUP_WORDS};
const JobTexts PROFILE_RESTORE_TEXTS{.preparing_status = "Preparing profile restore...",
                                     .success_status = "Profile restore completed successfully.",
                                     .info_title = "Restore Finished",
                                     .info_head = "Profile restore completed.",
                                     .failure_head = "Profile restore failed.",
                                     .error_title = "Restore Failed",
                                     .cancelled_status = "Restore cancelled",
                                     .cancelled_title = "Restore Cancelled",
                                     .numbers = &RESTORE_WORDS};
const JobTexts CHROME_BACKUP_TEXTS{.preparing_status = "Preparing Chrome-only backup...",
                                   .success_status = "Chrome-only backup completed: ",
                                   .info_title = "Backup Finished",
                                   .info_head = "Chrome-only backup completed.",
                                   .failure_head = "Chrome-only backup failed.",
                                   .error_title = "Backup Failed",
                                   .cancelled_status = "Backup cancelled",
                                   .cancelled_title = "Backup Cancelled",
                                   .numbers = &BACKUP_WORDS};
const JobTexts CHROME_RESTORE_TEXTS{.preparing_status = "Preparing Chrome-only restore...",
                                    .success_status = "Chrome-only restore completed successfully.",
                                    .info_title = "Restore Finished",
                                    .info_head = "Chrome-only restore completed.",
                                    .failure_head = "Chrome-only restore failed.",
                                    .error_title = "Restore Failed",
                                    .cancelled_status = "Restore cancelled",
                                    .cancelled_title = "Restore Cancelled",
                                    .numbers = &RESTORE_WORDS};

namespace {

// A readable name for the kind of failure; no stack dump, no mangled type names.
std::string failure_kind(const std::exception* error) {
    if (error == nullptr) return "Unknown failure";
    if (const auto* os = dynamic_cast<const std::system_error*>(error)) {
        const bool full = is_out_of_space(os->code());
        std::string kind = full ? "Out of space (operating-system error" : "Operating-system error";
        // Appended, not joined through a temporary: a false -Wrestrict of mingw's GCC 12.
        if (const std::optional<int> number = os_error_number(os->code())) {
            kind.append(" ").append(std::to_string(*number));
        }
        if (full) kind += ")";
        return kind;
    }
    if (dynamic_cast<const ManifestError*>(error) || dynamic_cast<const ManifestFieldError*>(error)) {
        return "Backup manifest error";
    }
    if (dynamic_cast<const JobError*>(error)) return "Job error";
    if (dynamic_cast<const std::bad_alloc*>(error)) return "Out of memory";
    return std::string("Unexpected error (") + typeid(*error).name() + ")";
}

bool is_out_of_space_error(const std::exception* error) {
    const auto* os = dynamic_cast<const std::system_error*>(error);
    return os != nullptr && is_out_of_space(os->code());
}

}  // namespace

std::string failure_text(std::string_view failure_head, const std::exception* error) {
    const std::string message = error != nullptr ? error->what() : "An unknown failure occurred.";
    // The system's words for a full disk name the file, not the place that ran out.
    const std::string full = is_out_of_space_error(error) ? std::string(DESTINATION_FULL) + "\n\n" : "";
    return std::string(failure_head) + "\n\n" + full + message;
}

std::string failure_details(const std::exception* error, std::string_view step) {
    return "Kind: " + failure_kind(error) + "\nStep: " + std::string(step);
}

std::string finished_text(const JobTexts& texts, const JobOutcome& outcome, std::chrono::milliseconds duration) {
    std::string info;
    if (outcome.removed_set) {
        // Said first: no backup was kept.
        info = std::string(NOTHING_COPIED) + " The empty backup folder was removed:\n" +
               path_text(*outcome.removed_set) + "\n\n";
    } else if (texts.numbers != nullptr && outcome.numbers.failed()) {
        std::string head(texts.info_head);
        if (!head.empty() && head.back() == '.') head.pop_back();
        info = head + " with problems: " + failures_line(outcome.numbers, *texts.numbers) + "\n\n";
    } else {
        info = std::string(texts.info_head) + "\n\n";
    }
    if (texts.numbers != nullptr && !outcome.removed_set) {
        const std::string linked = linked_line(outcome.numbers, outcome.linked_since);
        info += (linked.empty() ? numbers_line(outcome.numbers, duration, *texts.numbers)
                                : linked + " in " + duration_text(duration) + ".") +
                "\n\n";
    }
    if (outcome.backup_set) info += "Saved to:\n" + path_text(*outcome.backup_set) + "\n\n";
    if (!outcome.restored_to.empty()) {
        info += "Restored to:";
        for (const Path& target : outcome.restored_to) info.append("\n").append(path_text(target));
        info += "\n\n";
    }
    info += outcome.summary_text;
    for (std::size_t i = 0; i < outcome.notes.size(); ++i) info += (i == 0 ? "\n\n" : "\n") + outcome.notes[i];
    return info;
}

bool run_job_frame(const JobTexts& texts, JobEvents& events, const JobBody& body, const JobClock& clock) {
    const auto started = clock();
    events.set_busy(true);
    events.set_progress(0.0);
    events.set_progress_text("");
    events.set_status(std::string(texts.preparing_status));
    events.set_summary("Last result: Working...");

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

    if (outcome && outcome->cancelled) {
        // The bar keeps what was reached and the restore source does not change.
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
            // A set that holds nothing would only hide the last useful one.
            if (!outcome->nothing_copied) events.set_restore_source(*outcome->backup_set);
            status += path_text(*outcome->backup_set);
        }
        events.set_progress(100.0);
        events.set_status(status);
        events.set_summary(outcome->summary_text);
        if (outcome->files_failed || outcome->nothing_copied || !outcome->notes.empty()) {
            events.show_warning(std::string(texts.info_title), info, outcome->details);
        } else {
            events.show_info(std::string(texts.info_title), info, outcome->details);
        }
    } else {
        events.set_status(std::string(texts.failure_head));
        events.set_summary("Last result: Failed");
        events.show_error(std::string(texts.error_title), error_text, error_details);
    }
    events.set_busy(false);
    return outcome.has_value() && !outcome->cancelled;
}

}  // namespace vellmorn
