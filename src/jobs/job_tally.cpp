#include "jobs/job_tally.h"

#include "jobs/summary.h"

#include <cctype>

namespace vellmorn {

namespace {

// The destination a failed source file had: src itself was to become dst, a file below
// src the same place below dst.
std::string destination_text(const std::string& failed, const Path& src, const Path& dst) {
    const Path relative = path_from_text(failed).lexically_relative(path_from_text(path_text(src)));
    if (relative.empty()) return failed;
    if (relative == Path(".")) return path_text(dst);
    return path_text(dst / relative);
}

// "{title} ({n}):" and the items, one a line.
std::string listing(std::string_view title, const std::vector<std::string>& items) {
    std::string text = std::string(title) + " (" + std::to_string(items.size()) + "):";
    for (const std::string& item : items) text += "\n" + item;
    return text;
}

JobOutcome outcome_of(const JobTally& tally, std::optional<Path> set, std::string_view failed_title,
                      const FailedFiles& failed) {
    const bool nothing_copied = tally.completed_items().empty();
    std::vector<std::string> parts;
    if (nothing_copied) parts.push_back("Nothing was copied.");
    if (!failed.empty()) parts.push_back(listing(failed_title, failed));
    if (!tally.skipped_missing().empty()) parts.push_back(listing("Missing", tally.skipped_missing()));
    std::string details;
    for (const std::string& part : parts) details += (details.empty() ? "" : "\n\n") + part;
    return {.summary_text = tally.summary(),
            .backup_set = std::move(set),
            .details = std::move(details),
            .files_failed = !failed.empty(),
            .nothing_copied = nothing_copied};
}

}  // namespace

double progress_percent(std::size_t completed, std::size_t total) {
    if (total == 0) return 0.0;
    return static_cast<double>(completed) / static_cast<double>(total) * 100.0;
}

void update_progress(JobEvents& events, std::size_t completed, std::size_t total, std::string_view status_text) {
    events.set_progress(progress_percent(completed, total));
    if (!status_text.empty()) events.set_status(std::string(status_text));
}

JobTally::JobTally(JobEvents& events, JobStep& step, std::size_t total_files)
    : events_(events),
      step_(step),
      progress_callback_([this](int steps) { progress_step(steps); }),
      total_files_(at_least_one(total_files)) {}

void JobTally::progress_step(int step) {
    completed_ += static_cast<std::size_t>(step);
    update_progress(events_, completed_, total_files_);
}

void JobTally::update_status(std::string_view status_text) {
    update_progress(events_, completed_, total_files_, status_text);
}

void JobTally::begin(std::string_view status_text) {
    // "Backing up alice - Documents..." names the step of a failure as well.
    std::string step(status_text.substr(0, status_text.rfind("...")));
    if (!step.empty()) step[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(step[0])));
    step_.set(std::move(step));
    update_status(status_text);
}

std::optional<bool> JobTally::copy(std::string_view status_text, const CopyPlace& src, const CopyPlace& dst,
                                   CopyMode mode, const ExcludedFolder& excluded, LinkRule links) {
    begin(status_text);
    const std::size_t failed_before = locked_files_.size();
    const std::optional<bool> copied =
        safe_copy_item(src, dst, progress_callback_, &locked_files_, mode, excluded, links);
    for (std::size_t i = failed_before; i < locked_files_.size(); ++i) {
        failed_destinations_.push_back(destination_text(locked_files_[i], src.path(), dst.path()));
    }
    return copied;
}

std::optional<bool> JobTally::copy_item(const std::string& item, std::string_view status_text, const CopyPlace& src,
                                        const CopyPlace& dst, CopyMode mode, const ExcludedFolder& excluded,
                                        LinkRule links) {
    const std::optional<bool> copied = copy(status_text, src, dst, mode, excluded, links);
    done(item, copied == false);
    return copied;
}

bool JobTally::copy_part(std::string_view status_text, const CopyPlace& src, const CopyPlace& dst, CopyMode mode,
                         const ExcludedFolder& excluded, LinkRule links) {
    return copy(status_text, src, dst, mode, excluded, links) != false;
}

void JobTally::fail_part(std::string_view status_text, const Path& src, const Path& dst) {
    begin(status_text);
    locked_files_.push_back(path_text(src));
    failed_destinations_.push_back(path_text(dst));
    progress_step();
}

void JobTally::done(const std::string& item, bool partial) {
    completed_items_.push_back(partial ? item + " (partial)" : item);
}

void JobTally::missing(const std::string& item) { skipped_missing_.push_back(item); }

std::string JobTally::summary() const { return format_summary(completed_items_, skipped_missing_, locked_files_); }

JobOutcome JobTally::backup_outcome(const Path& set) const {
    return outcome_of(*this, set, "Could not be copied", locked_files_);
}

JobOutcome JobTally::restore_outcome() const {
    return outcome_of(*this, std::nullopt, "Could not be written", failed_destinations_);
}

}  // namespace vellmorn
