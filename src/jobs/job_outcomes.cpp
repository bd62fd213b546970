#include "jobs/job_outcomes.h"

#include "jobs/details_text.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace vellmorn {

namespace {

std::vector<std::string> failed_and_missing(const JobTally& tally, std::string_view failed_title, FailedEnd end) {
    std::vector<std::string> parts = failure_listings(failed_title, tally.failures(), end);
    if (!tally.left_out_items().empty()) parts.push_back(listing("Left out", tally.left_out_items()));
    if (!tally.skipped_missing().empty()) parts.push_back(listing("Not present", tally.skipped_missing()));
    if (!tally.notes().empty()) parts.push_back(listing("Notes", tally.notes()));
    return parts;
}

JobOutcome outcome_of(const JobTally& tally, std::optional<Path> set, std::string_view failed_title, FailedEnd end) {
    const bool nothing_copied = tally.completed_items().empty();
    std::vector<std::string> parts = failed_and_missing(tally, failed_title, end);
    if (nothing_copied) parts.insert(parts.begin(), "Nothing was copied.");
    return {.summary_text = tally.summary(),
            .backup_set = std::move(set),
            .details = joined(parts),
            .files_failed = !tally.failures().empty(),
            .nothing_copied = nothing_copied,
            .notes = tally.notes(),
            .numbers = tally.numbers(),
            .linked_since = tally.linked_since()};
}

}  // namespace

std::vector<std::string> failure_listings(std::string_view title, const std::vector<FailedFile>& failures,
                                          FailedEnd end) {
    // The words are made here, where the details are written. Causes that read alike (EACCES
    // and EPERM are both "access denied") are listed as one.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const FailedFile& failure : failures) {
        const std::string reason = failure.reason();
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& named) { return named.first == reason; });
        if (group == groups.end()) group = groups.insert(groups.end(), {reason, {}});
        group->second.push_back(path_text(end == FailedEnd::source ? failure.source : failure.destination));
    }
    std::vector<std::string> listings;
    listings.reserve(groups.size());
    for (const auto& [reason, paths] : groups) listings.push_back(listing(std::string(title) + ": " + reason, paths));
    return listings;
}

std::string item_line(std::string_view title, const std::vector<std::string>& items) {
    std::string text = std::string(title) + ": ";
    if (items.empty()) return text + "None";
    for (std::size_t i = 0; i < items.size(); ++i) text.append(i == 0 ? "" : ", ").append(items[i]);
    return text;
}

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
            .details = joined(failed_and_missing(tally, "Could not be written", FailedEnd::destination)),
            .files_failed = !tally.failures().empty(),
            .stop_report = report,
            .cancelled = true};
}

}  // namespace vellmorn
