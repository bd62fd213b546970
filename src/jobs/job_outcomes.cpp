/*
 * Turns a JobTally into the JobOutcome that the job frame reports, for finished and for stopped
 * backups and restores. The two finished cases share outcome_of, which fills the common fields,
 * and then add advice or lists of newer files to its result. The two stopped cases build their
 * outcome directly, with a stop report in place of result lines. The tally is read and not
 * changed, so it must be complete before one of these functions is called.
 */
#include "jobs/job_outcomes.h"

#include "env/controlled_folders.h"
#include "env/errors.h"
#include "jobs/job_texts.h"
#include "jobs/result_lines.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vellmorn {

namespace {

// The details behind "Show Details...": every failed file grouped by why, then, for a stop,
// whose dialog does not name the items, those left out and not present, then the notes.
std::vector<std::string> failed_and_missing(const JobTally& tally, std::string_view failed_title, FailedEnd end,
                                            bool with_items) {
    // The failure listings come first and the notes last, so the details open with what went
    // wrong. A list with nothing in it adds no title.
    std::vector<std::string> parts = failure_listings(failed_title, tally.failures(), end);
    if (with_items && !tally.left_out_items().empty()) parts.push_back(titled_list("Left out", tally.left_out_items()));
    if (with_items && !tally.skipped_missing().empty()) {
        parts.push_back(titled_list("Not present", tally.skipped_missing()));
    }
    if (!tally.notes().empty()) parts.push_back(titled_list("Notes", tally.notes()));
    return parts;
}

// Builds the part common to finished backups and restores. The item lists stay out of the details
// (with_items is false) because result_text already names the items. With no completed item,
// NOTHING_COPIED is put in front of the other paragraphs, and the nothing_copied flag makes the
// frame warn and keep the earlier restore source.
JobOutcome outcome_of(const JobTally& tally, std::optional<Path> set, std::string_view failed_title,
                      const ResultWords& words, FailedEnd end) {
    const bool nothing_copied = tally.completed_items().empty();
    std::vector<std::string> parts = failed_and_missing(tally, failed_title, end, false);
    if (nothing_copied) parts.insert(parts.begin(), std::string(NOTHING_COPIED));
    return {.summary_text = tally.summary(),
            .result_text = result_lines(items_of(tally), words, end),
            .backup_set = std::move(set),
            .details = paragraphs(parts),
            .files_failed = !tally.failures().empty(),
            .nothing_copied = nothing_copied,
            .notes = tally.notes(),
            .warns = tally.warned(),
            .numbers = tally.numbers(),
            .linked_since = tally.linked_since()};
}

}  // namespace

JobOutcome backup_outcome(const JobTally& tally, const Path& set) {
    JobOutcome outcome = outcome_of(tally, set, "Could not be copied", BACKUP_RESULT_WORDS, FailedEnd::source);
    // What a person can do about it, said once.
    const bool in_use = std::any_of(tally.failures().begin(), tally.failures().end(),
                                    [](const FailedFile& failure) { return is_in_use(failure.cause.error); });
    // One sentence however many files were in use: ten locked files still give one piece of
    // advice.
    if (in_use) {
        outcome.advice.emplace_back(
            "A file in use by another program could not be copied: close that program and back up again. The next "
            "backup copies only what changed.");
    }
    return outcome;
}

namespace {

// The files on this PC that were newer than the backup's: first a sentence, then all of
// them in the details.
std::vector<std::string> newer_lists(const JobTally& tally, std::vector<std::string>& notes) {
    // Returns the file lists for the details and appends the matching sentences to notes, so one
    // call feeds both places. An empty group adds neither a sentence nor a list.
    std::vector<std::string> lists;
    const auto add = [&](const std::vector<Path>& files, const std::string& sentence, const std::string& title) {
        if (files.empty()) return;
        notes.push_back(sentence);
        std::vector<std::string> names;
        for (const Path& file : files) names.push_back(path_text(file));
        lists.push_back(titled_list(title, names));
    };
    // The count picks the grammar. One file gives "was newer ... kept as it was", three give "were
    // newer ... kept as they were".
    const std::size_t kept = tally.newer_kept().size();
    add(tally.newer_kept(),
        files_text(kept) + (kept == 1 ? " on this PC was" : " on this PC were") +
            " newer than the backup's and kept as " + (kept == 1 ? "it was" : "they were") +
            ": the backup's older versions were not restored. To restore them too, restore again and choose to "
            "replace newer files.",
        "Kept, newer on this PC than in the backup");
    const std::size_t replaced = tally.newer_replaced().size();
    add(tally.newer_replaced(),
        files_text(replaced) + (replaced == 1 ? " on this PC was" : " on this PC were") +
            " newer than the backup's and replaced with the backup's versions, as asked.",
        "Replaced, though newer on this PC");
    return lists;
}

}  // namespace

std::string controlled_folders_advice(const std::vector<FailedFile>& failures, bool (*access_controlled)()) {
    // One refused file among the failures is enough. Without one the function returns before it
    // calls access_controlled.
    const bool denied = std::any_of(failures.begin(), failures.end(),
                                    [](const FailedFile& failure) { return is_access_denied(failure.cause.error); });
    if (!denied || !access_controlled()) return "";
    return "Windows Security's Controlled folder access is on: it keeps programs it does not know from writing into "
           "Documents, Desktop, Pictures, Music and Videos, and may be what refused these files. To allow this "
           "program, open Windows Security, Virus & threat protection, Manage ransomware protection, \"Allow an app "
           "through Controlled folder access\", add this program (vellmorn.exe), then restore again: the files "
           "already restored are found identical and left as they are.";
}

JobOutcome restore_outcome(const JobTally& tally) {
    JobOutcome outcome =
        outcome_of(tally, std::nullopt, "Could not be written", RESTORE_RESULT_WORDS, FailedEnd::destination);
    if (const std::string advice = controlled_folders_advice(tally.failures(), controlled_folder_access_on);
        !advice.empty()) {
        outcome.advice.push_back(advice);
    }
    // The sentences go into outcome.notes after outcome_of has already built the details from the
    // tally's own notes. They therefore reach the dialog's notes but not the "Notes" list in the
    // details, where the titled lists name the files instead.
    std::vector<std::string> lists = newer_lists(tally, outcome.notes);
    if (!lists.empty()) {
        // The details built so far become the first paragraph, so failures stay above the lists of
        // newer files when the text is joined again.
        lists.insert(lists.begin(), outcome.details);
        outcome.details = paragraphs(lists);
    }
    return outcome;
}

JobOutcome cancelled_backup_outcome(const JobTally& tally, const std::string& removal_report) {
    // No failures or details are passed on, since the set they would describe was to be removed.
    // The empty backup_set names no new restore source.
    return {
        .summary_text = tally.summary(), .backup_set = std::nullopt, .stop_report = removal_report, .cancelled = true};
}

JobOutcome cancelled_restore_outcome(const JobTally& tally) {
    // Three lines split the items by how far they got. If a stop comes in the second of three
    // items, the first is under "Restored", the second under "Stopped part-way" and the third
    // under "Not restored".
    const std::string report = item_line("Restored", tally.completed_items()) + "\n" +
                               item_line("Stopped part-way", tally.interrupted_items()) + "\n" +
                               item_line("Not restored", tally.not_copied_items()) +
                               "\n\nFiles restored before the stop stay restored; the file that was being "
                               "restored then is unchanged.";
    return {.summary_text = tally.summary(),
            .backup_set = std::nullopt,
            .details = paragraphs(failed_and_missing(tally, "Could not be written", FailedEnd::destination, true)),
            .files_failed = !tally.failures().empty(),
            .stop_report = report,
            .cancelled = true};
}

}  // namespace vellmorn
