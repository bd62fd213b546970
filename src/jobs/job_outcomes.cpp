#include "jobs/job_outcomes.h"

#include "jobs/job_texts.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vellmorn {

namespace {

std::vector<std::string> failed_and_missing(const JobTally& tally, std::string_view failed_title, FailedEnd end) {
    std::vector<std::string> parts = failure_listings(failed_title, tally.failures(), end);
    if (!tally.left_out_items().empty()) parts.push_back(titled_list("Left out", tally.left_out_items()));
    if (!tally.skipped_missing().empty()) parts.push_back(titled_list("Not present", tally.skipped_missing()));
    if (!tally.notes().empty()) parts.push_back(titled_list("Notes", tally.notes()));
    return parts;
}

JobOutcome outcome_of(const JobTally& tally, std::optional<Path> set, std::string_view failed_title, FailedEnd end) {
    const bool nothing_copied = tally.completed_items().empty();
    std::vector<std::string> parts = failed_and_missing(tally, failed_title, end);
    if (nothing_copied) parts.insert(parts.begin(), std::string(NOTHING_COPIED));
    return {.summary_text = tally.summary(),
            .backup_set = std::move(set),
            .details = paragraphs(parts),
            .files_failed = !tally.failures().empty(),
            .nothing_copied = nothing_copied,
            .notes = tally.notes(),
            .numbers = tally.numbers(),
            .linked_since = tally.linked_since()};
}

}  // namespace

JobOutcome backup_outcome(const JobTally& tally, const Path& set) {
    return outcome_of(tally, set, "Could not be copied", FailedEnd::source);
}

JobOutcome restore_outcome(const JobTally& tally) {
    return outcome_of(tally, std::nullopt, "Could not be written", FailedEnd::destination);
}

JobOutcome cancelled_backup_outcome(const JobTally& tally, const std::string& removal_report) {
    return {
        .summary_text = tally.summary(), .backup_set = std::nullopt, .stop_report = removal_report, .cancelled = true};
}

JobOutcome cancelled_restore_outcome(const JobTally& tally) {
    const std::string report = item_line("Restored", tally.completed_items()) + "\n" +
                               item_line("Stopped part-way", tally.interrupted_items()) + "\n" +
                               item_line("Not restored", tally.not_copied_items()) +
                               "\n\nFiles restored before the stop stay restored; the file that was being "
                               "restored then is unchanged.";
    return {.summary_text = tally.summary(),
            .backup_set = std::nullopt,
            .details = paragraphs(failed_and_missing(tally, "Could not be written", FailedEnd::destination)),
            .files_failed = !tally.failures().empty(),
            .stop_report = report,
            .cancelled = true};
}

}  // namespace vellmorn
