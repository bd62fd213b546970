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

// The parts of a final dialog's details, a blank line between them.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "\n\n") + part;
    return text;
}

std::vector<std::string> failed_and_missing(const JobTally& tally, std::string_view failed_title,
                                            const FailedFiles& failed) {
    std::vector<std::string> parts;
    if (!failed.empty()) parts.push_back(listing(failed_title, failed));
    if (!tally.skipped_missing().empty()) parts.push_back(listing("Missing", tally.skipped_missing()));
    return parts;
}

JobOutcome outcome_of(const JobTally& tally, std::optional<Path> set, std::string_view failed_title,
                      const FailedFiles& failed) {
    const bool nothing_copied = tally.completed_items().empty();
    std::vector<std::string> parts = failed_and_missing(tally, failed_title, failed);
    if (nothing_copied) parts.insert(parts.begin(), "Nothing was copied.");
    return {.summary_text = tally.summary(),
            .backup_set = std::move(set),
            .details = joined(parts),
            .files_failed = !failed.empty(),
            .nothing_copied = nothing_copied};
}

// "Restored: a, b" with "None" for no item.
std::string item_line(std::string_view title, const std::vector<std::string>& items) {
    std::string text = std::string(title) + ": ";
    if (items.empty()) return text + "None";
    for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : ", ") + items[i];
    return text;
}

}  // namespace

JobTally::JobTally(JobEvents& events, JobStep& step, const CancelFlag* cancel)
    : events_(events),
      step_(step),
      cancel_(cancel),
      progress_callback_([this](int steps) { progress_step(steps); }),
      control_{.cancel = cancel, .observer = this} {}

void JobTally::start(const FileCount& total) { progress_ = WorkProgress(total, WorkProgress::Clock::now()); }

void JobTally::bytes_copied(std::uint64_t bytes) {
    progress_.add_bytes(bytes);
    post_progress(false);
}

void JobTally::file_ended(const Path& src, bool copied) {
    progress_.end_file(copied, [&] { return counted_size(src); });
}

void JobTally::progress_step(int step) {
    completed_ += static_cast<std::size_t>(step);
    post_progress(false);
}

void JobTally::file_checked() {
    ++completed_;
    progress_.end_file(true, [] { return std::uint64_t{0}; });
    post_progress(false);
}

void JobTally::post_progress(bool force) {
    // Often enough for the time left to count down; far less often than chunks arrive.
    constexpr auto REFRESH = std::chrono::seconds(1);
    const double percent = progress_.percent();
    const auto tenths = static_cast<long long>(percent * 10.0);
    const auto now = WorkProgress::Clock::now();
    if (!force && tenths == posted_tenths_ && now - posted_at_ < REFRESH) return;
    posted_tenths_ = tenths;
    posted_at_ = now;
    events_.set_progress(percent);
    std::string text = progress_.text(now);
    if (text == posted_text_) return;
    events_.set_progress_text(text);
    posted_text_ = std::move(text);
}

void JobTally::update_status(std::string_view status_text) {
    // After a stop no step begins: a status line would say otherwise.
    if (cancelled_) return;
    post_progress(true);
    events_.set_status(std::string(status_text));
}

void JobTally::begin(std::string_view status_text) {
    // "Backing up alice - Documents..." names the step of a failure as well.
    std::string step(status_text.substr(0, status_text.rfind("...")));
    if (!step.empty()) step[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(step[0])));
    step_.set(std::move(step));
    update_status(status_text);
}

bool JobTally::check_stop() {
    if (!cancelled_ && cancel_ != nullptr && cancel_->requested()) cancelled_ = true;
    return cancelled_;
}

std::optional<bool> JobTally::copy(std::string_view status_text, const CopyPlace& src, const CopyPlace& dst,
                                   CopyMode mode, const ExcludedFolder& excluded, LinkRule links) {
    if (check_stop()) return std::nullopt;
    ++copies_in_item_;
    begin(status_text);
    const std::size_t failed_before = locked_files_.size();
    std::optional<bool> copied;
    try {
        copied = safe_copy_item(src, dst, progress_callback_, &locked_files_, mode, excluded, links, control_);
    } catch (const CopyCancelled&) {
        // The engine removed the file it was writing; what it copied before stays.
        cancelled_ = true;
    }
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
    if (check_stop()) return;
    ++copies_in_item_;
    begin(status_text);
    locked_files_.push_back(path_text(src));
    failed_destinations_.push_back(path_text(dst));
    progress_step();
}

void JobTally::done(const std::string& item, bool partial) {
    if (!cancelled_) {
        completed_items_.push_back(partial ? item + " (partial)" : item);
    } else if (copies_in_item_ > 0) {
        interrupted_items_.push_back(item);
    } else {
        not_copied_items_.push_back(item);
    }
    copies_in_item_ = 0;
}

void JobTally::missing(const std::string& item) { skipped_missing_.push_back(item); }

std::string JobTally::summary() const { return format_summary(completed_items_, skipped_missing_, locked_files_); }

JobOutcome JobTally::backup_outcome(const Path& set) {
    post_progress(true);
    return outcome_of(*this, set, "Could not be copied", locked_files_);
}

JobOutcome JobTally::cancelled_backup_outcome(const std::string& removal_report) const {
    return {.summary_text = summary(), .backup_set = std::nullopt, .stop_report = removal_report, .cancelled = true};
}

JobOutcome JobTally::cancelled_restore_outcome() const {
    const std::string report = item_line("Restored", completed_items_) + "\n" +
                               item_line("Stopped part-way", interrupted_items_) + "\n" +
                               item_line("Not restored", not_copied_items_) +
                               "\n\nFiles restored before the stop stay restored; the file that was being "
                               "restored then is unchanged.";
    return {.summary_text = summary(),
            .backup_set = std::nullopt,
            .details = joined(failed_and_missing(*this, "Could not be written", failed_destinations_)),
            .files_failed = !failed_destinations_.empty(),
            .stop_report = report,
            .cancelled = true};
}

JobOutcome JobTally::restore_outcome() {
    post_progress(true);
    return outcome_of(*this, std::nullopt, "Could not be written", failed_destinations_);
}

}  // namespace vellmorn
