/*
 * Turns a job's results and errors into the text a person reads. The constant tables hold each
 * job's fixed phrases; finished_text takes one of them with the job's outcome and stacks
 * paragraphs, getting its counting sentences from failures_line, freed_line, linked_line and
 * numbers_line. The summary line, the lists for the details and the error dialog's texts come from
 * separate functions that finished_text does not call. No function keeps anything between calls,
 * so they can be called in any order.
 */
#include "jobs/job_texts.h"

#include "backupset/manifest_reader.h"
#include "env/errors.h"
#include "env/path.h"
#include "jobs/progress_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <system_error>
#include <typeinfo>
#include <utility>

namespace vellmorn {

// The initializers must keep the order in which JobTexts declares its fields, or the code does not
// compile. info_head is a whole sentence with its full stop, which finished_text takes off again
// when it has to continue the sentence with "with problems:".
const JobTexts PROFILE_BACKUP_TEXTS{.preparing_status = "Preparing profile backup...",
                                    .success_status = "Profile backup completed: ",
                                    .info_title = "Backup Finished",
                                    .info_head = "Profile backup completed.",
                                    .failure_head = "Profile backup failed.",
                                    .error_title = "Backup Failed",
                                    .cancelled_status = "Backup cancelled",
                                    .cancelled_title = "Backup Cancelled",
                                    .numbers = &BACKUP_WORDS};
// Here success_status is a complete sentence, where the backup's ends in a colon and a space,
// ready for the path. The pointer in numbers stays valid because RESTORE_WORDS lives as long as
// the program.
const JobTexts PROFILE_RESTORE_TEXTS{.preparing_status = "Preparing profile restore...",
                                     .success_status = "Profile restore completed successfully.",
                                     .info_title = "Restore Finished",
                                     .info_head = "Profile restore completed.",
                                     .failure_head = "Profile restore failed.",
                                     .error_title = "Restore Failed",
                                     .cancelled_status = "Restore cancelled",
                                     .cancelled_title = "Restore Cancelled",
                                     .numbers = &RESTORE_WORDS};
// The titles, the stop texts and the counting words equal those of PROFILE_BACKUP_TEXTS, so a
// change to one of them usually belongs in both tables.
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
// Leaving numbers out keeps it null, and finished_text then writes neither the "with problems"
// head nor a line of counts; what was found has to reach the dialog through the outcome's result
// text, notes or advice.
const JobTexts VERIFY_TEXTS{.preparing_status = "Preparing backup verification...",
                            .success_status = "Backup verification completed.",
                            .info_title = "Verify Finished",
                            .info_head = "Backup verification completed.",
                            .failure_head = "Backup verification failed.",
                            .error_title = "Verify Failed",
                            .cancelled_status = "",
                            .cancelled_title = ""};
// These counting words serve the head that tells of failures. The count of deleted files comes
// from freed_line instead whenever the outcome says how much was freed.
const JobTexts DELETION_TEXTS{.preparing_status = "Preparing to delete backups...",
                              .success_status = "Backup deletion completed.",
                              .info_title = "Delete Finished",
                              .info_head = "Backup deletion completed.",
                              .failure_head = "Backup deletion failed.",
                              .error_title = "Delete Failed",
                              .cancelled_status = "Deletion cancelled",
                              .cancelled_title = "Deletion Cancelled",
                              .numbers = &DELETION_WORDS};
// As with the verification, numbers stays null and the dialog counts nothing, but this job has
// stop texts.
const JobTexts CHECK_TEXTS{.preparing_status = "Preparing to check the backup...",
                           .success_status = "Backup check completed.",
                           .info_title = "Check Finished",
                           .info_head = "Backup check completed.",
                           .failure_head = "Backup check failed.",
                           .error_title = "Check Failed",
                           .cancelled_status = "Check cancelled",
                           .cancelled_title = "Check Cancelled"};

// Only exactly 1 takes the singular, so zero reads "0 files".
std::string files_text(std::uint64_t files, std::string_view one, std::string_view many) {
    return count_text(files) + " " + std::string(files == 1 ? one : many);
}

namespace {

// One part of the summary line: the first limit items, then " (+n more)" for the rest.
std::string summary_part(const std::vector<std::string>& items, std::size_t limit) {
    if (items.empty()) return "None";
    // The smaller of the two keeps the loop inside the list when it is shorter than the limit.
    // With a limit of 10, 13 items give ten names and " (+3 more)", while 10 items give all ten
    // and no suffix.
    const std::size_t shown = std::min(limit, items.size());
    std::string text;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) text += ", ";
        text += items[i];
    }
    if (items.size() > shown) text += " (+" + std::to_string(items.size() - shown) + " more)";
    return text;
}

// A readable name for the kind of failure. The report shows no stack dump and no mangled
// type names, which would mean nothing to the person who reads it.
std::string failure_kind(const std::exception* error) {
    // Null stands for a failure that is no std::exception. It must be answered first, because
    // typeid(*error) at the end would throw on a null pointer.
    if (error == nullptr) return "Unknown failure";
    // The tests run in order and the first match names the kind, so a system error is told by its
    // code before any other type is tried.
    if (const auto* os = dynamic_cast<const std::system_error*>(error)) {
        const bool full = is_out_of_space(os->code());
        std::string kind = full ? "Out of space (operating-system error" : "Operating-system error";
        // The number is appended rather than joined through a temporary, which mingw's GCC 12
        // wrongly warns about (-Wrestrict).
        if (const std::optional<int> number = os_error_number(os->code())) {
            kind.append(" ").append(std::to_string(*number));
        }
        // A full disk opens a bracket that has to be closed whether or not a number was found:
        // "Out of space (operating-system error 112)" or "Out of space (operating-system error)".
        // The plain kind has no bracket.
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
    // dynamic_cast of a null pointer gives null, so an unknown failure counts as not out of space
    // and failure_text may pass its pointer on unchecked.
    const auto* os = dynamic_cast<const std::system_error*>(error);
    return os != nullptr && is_out_of_space(os->code());
}

}  // namespace

std::string finished_text(const JobTexts& texts, const JobOutcome& outcome, std::chrono::milliseconds duration) {
    std::string info;
    // The three openings exclude one another, and a removed set wins even when files failed. Each
    // paragraph up to the result text ends with its own blank line, so any of them can be absent
    // without leaving a gap.
    if (outcome.removed_set) {
        // This comes first because no backup was kept at all.
        info = std::string(NOTHING_COPIED) + " The empty backup folder was removed:\n" +
               path_text(*outcome.removed_set) + "\n\n";
    } else if (texts.numbers != nullptr && outcome.numbers.failed()) {
        // The head is copied because the table's text is a read-only view. "Profile backup
        // completed." loses its stop and becomes "Profile backup completed with problems: 1 file
        // could not be copied."
        std::string head(texts.info_head);
        if (!head.empty() && head.back() == '.') head.pop_back();
        info = head + " with problems: " + failures_line(outcome.numbers, *texts.numbers) + "\n\n";
    } else {
        info = std::string(texts.info_head) + "\n\n";
    }
    // This asks whether an amount was given, not whether it is above zero, so a deletion that
    // freed 0 bytes still gets its own line.
    if (outcome.freed) {
        info += freed_line(outcome.numbers, *outcome.freed, duration) + "\n\n";
    } else if (texts.numbers != nullptr && !outcome.removed_set) {
        // linked_line gives no duration and no full stop, so both are added here; numbers_line
        // brings its own. An empty result means that nothing was linked, and the ordinary count is
        // used.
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
    info += outcome.result_text;
    // The first note is set off by a blank line and the others follow on lines of their own, so
    // the notes read as one block. Each piece of advice below is a paragraph by itself.
    for (std::size_t i = 0; i < outcome.notes.size(); ++i) info += (i == 0 ? "\n\n" : "\n") + outcome.notes[i];
    for (const std::string& advice : outcome.advice) info += "\n\n" + advice;
    return info;
}

std::string duration_text(std::chrono::milliseconds duration) {
    // Adding 500 rounds to the nearest second before a unit is chosen: 499 ms is "less than a
    // second", 500 ms is "1 s", and 59,500 ms becomes 60 and reads "1 min 0 s".
    const long long seconds = (duration.count() + 500) / 1000;
    if (seconds < 1) return "less than a second";
    if (seconds < 60) return std::to_string(seconds) + " s";
    if (seconds < 3600) return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
    // From an hour on, leftover seconds are dropped, not rounded. 7,530 s is 2 h with 330 s left,
    // and 330 / 60 gives 5: "2 h 5 min".
    return std::to_string(seconds / 3600) + " h " + std::to_string(seconds % 3600 / 60) + " min";
}

std::string numbers_line(const CopyNumbers& numbers, std::chrono::milliseconds duration, const NumberWords& words) {
    const std::string took = duration_text(duration);
    const std::string identical = files_text(numbers.files_identical) + " (" + size_text(numbers.bytes_identical) + ")";
    // All three conditions are needed: a written file or a failure would make "nothing needed"
    // untrue, and with no identical file there would be nothing to call identical. A job that met
    // no file at all falls through to "Copied 0 files in ...".
    if (numbers.files_written == 0 && numbers.files_identical > 0 && !numbers.failed()) {
        return std::string(words.nothing_needed) + ": " +
               (numbers.files_identical == 1 ? "the one file (" + size_text(numbers.bytes_identical) + ") was"
                                             : "all " + identical + " were") +
               " already identical. Checked in " + took + ".";
    }
    std::string line = std::string(words.written) + " " + files_text(numbers.files_written);
    if (numbers.files_written > 0) line.append(" (").append(size_text(numbers.bytes_written)).append(")");
    line.append(" in ").append(took).append(".");
    if (numbers.files_identical > 0) {
        line.append(" ").append(identical).append(numbers.files_identical == 1 ? " was" : " were");
        line.append(" already identical and left as ").append(numbers.files_identical == 1 ? "it was." : "they were.");
    }
    return line;
}

std::string freed_line(const CopyNumbers& numbers, std::uint64_t freed, std::chrono::milliseconds duration) {
    std::string line = "Deleted " + files_text(numbers.files_written) + ", which freed " + size_text(freed);
    // Files linked into another backup stay on the drive for it: what they take is not freed.
    if (freed < numbers.bytes_written) {
        // The comma after the bracket closes the inserted phrase before " in 2 s." follows.
        // Without the phrase the sentence runs straight on: "which freed 4.6 MB in 2 s."
        line += " of the " + size_text(numbers.bytes_written) + " they took (the rest is shared with other backups),";
    }
    return line + " in " + duration_text(duration) + ".";
}

std::string linked_line(const CopyNumbers& numbers, std::string_view since) {
    if (numbers.files_linked == 0) return "";
    std::string why;
    // The first entry spells out std::pair because the list's element type is deduced from it; the
    // bare braces after it could not supply one. The order here is the order in the sentence, and
    // reasons with a count of zero are left out.
    for (const auto& [count, words] : {std::pair{numbers.copied_changed, "changed"}, {numbers.copied_new, "new"},
                                       {numbers.copied_gone_from_previous, "gone from the previous backup"},
                                       {numbers.copied_damaged_in_previous, "damaged in the previous backup"},
                                       {numbers.copied_change_times_unkept, "on a drive without change times"},
                                       {numbers.copied_unlinkable, "not linkable"}}) {
        if (count > 0) why.append(why.empty() ? "" : ", ").append(count_text(count)).append(" ").append(words);
    }
    return files_text(numbers.files_linked) + " unchanged since " + std::string(since) + " (linked), " +
           count_text(numbers.files_written) + " copied" + (why.empty() ? "" : " (" + why + ")") + ", " +
           size_text(numbers.bytes_written) + " written";
}

std::string failures_line(const CopyNumbers& numbers, const NumberWords& words) {
    if (!numbers.failed()) return "";
    std::string line;
    if (numbers.files_failed > 0) line = files_text(numbers.files_failed);
    if (numbers.folders_failed > 0) {
        // " and " is added only when files were named before it, so failed folders alone read "2
        // folders could not be copied."
        line.append(line.empty() ? "" : " and ").append(files_text(numbers.folders_failed, "folder", "folders"));
    }
    return line + " " + std::string(words.failed) + ".";
}

std::string format_summary(const std::vector<std::string>& completed_items,
                           const std::vector<std::string>& skipped_missing,
                           const std::vector<std::string>& failed_files, const std::vector<std::string>& left_out) {
    // Passing the list's own size as the limit means these names are never cut, unlike the missing
    // and failed ones below.
    std::string text = "Done: " + summary_part(completed_items, completed_items.size());
    if (!left_out.empty()) text.append(" | Left out: ").append(summary_part(left_out, left_out.size()));
    return text + " | Not present: " + summary_part(skipped_missing, 10) + " | Not copied: " +
           summary_part(failed_files, 5);
}

std::string titled_list(std::string_view title, const std::vector<std::string>& items) {
    std::string text = std::string(title) + " (" + std::to_string(items.size()) + "):";
    for (const std::string& item : items) text.append("\n").append(item);
    return text;
}

std::string paragraphs(const std::vector<std::string>& parts) {
    std::string text;
    // The separator depends on the text so far, so empty parts at the start add nothing, but an
    // empty part after some text still adds its blank line.
    for (const std::string& part : parts) text.append(text.empty() ? "" : "\n\n").append(part);
    return text;
}

std::vector<std::string> failure_listings(std::string_view title, const std::vector<FailedFile>& failures,
                                          FailedEnd end) {
    // A failure travels as a value and is put into words only here, where the details are
    // written. Causes that read alike (EACCES and EPERM are both "access denied") therefore
    // fall into one group.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const FailedFile& failure : failures) {
        const std::string reason = failure.reason();
        // A linear search over a vector keeps the groups in the order in which their reasons first
        // occurred, which a sorted map would lose. Failures of "access denied", "in use" and
        // "access denied" give two lists, with two paths and one.
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& named) { return named.first == reason; });
        // Inserting may move the vector's storage, so the iterator is taken anew from insert
        // before it is used.
        if (group == groups.end()) group = groups.insert(groups.end(), {reason, {}});
        group->second.push_back(path_text(end == FailedEnd::source ? failure.source : failure.destination));
    }
    std::vector<std::string> listings;
    listings.reserve(groups.size());
    for (const auto& [reason, paths] : groups) {
        listings.push_back(titled_list(std::string(title) + ": " + reason, paths));
    }
    return listings;
}

std::string item_line(std::string_view title, const std::vector<std::string>& items) {
    std::string text = std::string(title) + ": ";
    if (items.empty()) return text + "None";
    for (std::size_t i = 0; i < items.size(); ++i) text.append(i == 0 ? "" : ", ").append(items[i]);
    return text;
}

std::string failure_text(std::string_view failure_head, const std::exception* error) {
    // A null error has no message of its own, so a fixed sentence takes its place and the dialog
    // is never left with the head alone.
    const std::string message = error != nullptr ? error->what() : "An unknown failure occurred.";
    // The system's words for a full disk name the file being written, not the place that ran
    // out of space, so the dialog says that first in its own words.
    const std::string full = is_out_of_space_error(error) ? std::string(DESTINATION_FULL) + "\n\n" : "";
    return std::string(failure_head) + "\n\n" + full + message;
}

std::string failure_details(const std::exception* error, std::string_view step) {
    // The step is copied as given; callers supply the wording, such as the one that doing builds
    // for a Stage.
    return "Kind: " + failure_kind(error) + "\nStep: " + std::string(step);
}

}  // namespace vellmorn
