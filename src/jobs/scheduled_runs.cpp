/*
 * Appends the outcome of a scheduled run to a log, and later parses the log's last entry back into
 * a time, an exit code and words, from which the window's warning is made. The reader depends on
 * the layout of an entry's head: the mark, a time of fixed length, two spaces, fixed words and the
 * code. A head that departs from it reads as no run at all.
 */
#include "jobs/scheduled_runs.h"

#include "env/errors.h"
#include "env/folder_chain.h"
#include "env/platform.h"
#include "env/small_file.h"
#include "jobs/backup_log.h"
#include "jobs/command_line.h"

#include <charconv>

namespace vellmorn {

namespace {

constexpr std::string_view ENTRY_MARK = "=== ";
// The line feed ties the mark to the start of a line, so the same characters inside a line begin
// no entry.
constexpr std::string_view ENTRY_AFTER_LINE = "\n=== ";
constexpr std::string_view EXIT_WORDS = "Scheduled backup, exit code ";
constexpr std::size_t TIME_LENGTH = std::string_view("2026-12-19 18:30:00").size();

// The entry's body: its lines without their indent or the line ends' "\r".
std::string body_of(std::string_view lines) {
    std::string body;
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = std::min(lines.find('\n', start), lines.size());
        std::string_view line = lines.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with("    ")) line.remove_prefix(4);
        body.append(line).append("\n");
        start = end + 1;
    }
    while (!body.empty() && body.back() == '\n') body.pop_back();
    return body;
}

}  // namespace

void record_scheduled_run(const Path& folder, const LocalTime& when, int exit_code, const std::string& words) {
    platform::create_folders(folder);
    const std::string what = std::string(EXIT_WORDS) + std::to_string(exit_code);
    append_to_log(folder, SCHEDULED_RUNS_LOG_NAME, log_entry(when, what, words));
}

std::optional<ScheduledRunOutcome> last_scheduled_run(const Path& folder) {
    std::string log;
    try {
        const platform::FolderChain chain(folder, false);
        log = read_small_file(chain, path_from_text(SCHEDULED_RUNS_LOG_NAME), 2 * BACKUP_LOG_LIMIT);
    } catch (const OsError&) {
        return std::nullopt;
    }
    std::size_t start = 0;
    // Searching from the end finds the last entry. An entry at the very start of the log has no
    // line feed before it, so the other branch tests for that one.
    if (const std::size_t at = log.rfind(ENTRY_AFTER_LINE); at != std::string::npos) {
        start = at + 1;
    } else if (!log.starts_with(ENTRY_MARK)) {
        return std::nullopt;
    }
    const std::size_t line_end = std::min(log.find('\n', start), log.size());
    const std::size_t head_start = start + ENTRY_MARK.size();
    std::string_view head = std::string_view(log).substr(head_start, line_end - head_start);
    if (head.ends_with('\r')) head.remove_suffix(1);
    const std::string exit_words = "  " + std::string(EXIT_WORDS);
    // In "2026-12-19 18:30:00  Scheduled backup, exit code 3" the time fills the first 19
    // characters and the words must follow at once. The length is tested first because substr
    // throws when asked to start past the end.
    if (head.size() < TIME_LENGTH || head.substr(TIME_LENGTH, exit_words.size()) != exit_words) return std::nullopt;
    ScheduledRunOutcome run;
    run.time = std::string(head.substr(0, TIME_LENGTH));
    const std::string_view code = head.substr(TIME_LENGTH + exit_words.size());
    const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), run.exit_code);
    if (error != std::errc() || end != code.data() + code.size()) return std::nullopt;
    // When the head is the log's last line and has no line feed, line_end + 1 would lie past the
    // end; the clamp gives an empty body instead.
    run.words = body_of(std::string_view(log).substr(std::min(line_end + 1, log.size())));
    return run;
}

std::string scheduled_run_warning(const ScheduledRunOutcome& run) {
    if (run.exit_code == EXIT_DONE) return "";
    const std::string when = "The scheduled backup of " + run.time.substr(0, 16);
    // The words after the dialog's title: what went wrong, in the job's own words.
    const std::size_t text = run.words.find("\n\n");
    std::string what = text == std::string::npos ? run.words : run.words.substr(text + 2);
    // Only the first paragraph after the title is kept: "Title\n\nText.\n\nMore" gives "Text.".
    if (const std::size_t paragraph = what.find("\n\n"); paragraph != std::string::npos) what.resize(paragraph);
    switch (run.exit_code) {
        case EXIT_NOT_ALL_COPIED: return when + " could not copy every file. " + what;
        case EXIT_STOPPED: return when + " was stopped before it ended.";
        default: return when + " failed. " + what;
    }
}

}  // namespace vellmorn
