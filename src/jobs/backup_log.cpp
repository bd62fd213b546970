#include "jobs/backup_log.h"

#include "copy/failure_reason.h"
#include "copy/partial_file.h"
#include "env/errors.h"
#include "env/file_in_place.h"
#include "env/folder_chain.h"
#include "env/fs_queries.h"
#include "env/small_file.h"

#include <cstdio>

namespace vellmorn {

namespace {

constexpr std::string_view WRITE_FAILED = "Could not write the log";

// Each entry begins with this, at the start of a line; the log is trimmed at such lines.
constexpr std::string_view ENTRY_MARK = "=== ";

#ifdef _WIN32
constexpr std::string_view LINE_END = "\r\n";
#else
constexpr std::string_view LINE_END = "\n";
#endif

std::string indented(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line(text.data() + start, end - start);
        out.append(line.empty() ? "" : "    ").append(line).append(LINE_END);
        start = end + 1;
    }
    return out;
}

// The log's text without its oldest entries, so that it and what comes after it stay under
// half the limit; the whole of it when it is small enough.
std::string trimmed(std::string log, std::size_t room) {
    if (log.size() + room <= BACKUP_LOG_LIMIT) return log;
    std::size_t from = 0;
    while (log.size() - from + room > BACKUP_LOG_LIMIT / 2) {
        // Whatever ends its lines (a log edited by hand may have either), an entry starts after "\n".
        const std::size_t next = log.find("\n" + std::string(ENTRY_MARK), from + 1);
        if (next == std::string::npos) return "";
        from = next + 1;
    }
    return log.substr(from);
}

}  // namespace

std::string log_entry(const LocalTime& when, std::string_view what, const std::string& body) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", when.year, when.month, when.day, when.hour,
                  when.minute, when.second);
    std::string entry = std::string(ENTRY_MARK) + stamp + "  " + std::string(what) + std::string(LINE_END);
    return entry + indented(body) + std::string(LINE_END);
}

std::string backup_log_entry(const LocalTime& when, std::string_view what, const std::string& title,
                             const std::string& text, const std::string& details) {
    return log_entry(when, what, title + "\n\n" + text + (details.empty() ? "" : "\n\n" + details));
}

void append_to_log(const Path& log_folder, std::string_view log_name, const std::string& entry) {
    const Path name = path_from_text(log_name);
    std::string log;
    {
        // Read as what it claims to be: a link or a device in its place is no log to add to,
        // and is replaced by one.
        const platform::FolderChain folder(log_folder, false);
        try {
            log = read_small_file(folder, name, 2 * BACKUP_LOG_LIMIT);
        } catch (const OsError&) {
            log.clear();
        }
    }
    log = trimmed(std::move(log), entry.size()) + entry;
    // Beside it under a name nobody can guess, so that nothing put there first is written
    // through.
    write_into_place(log_folder / name, log_folder / partial_file_name(name), log, WRITE_FAILED);
}

std::string LoggedEvents::logged(const std::string& title, const std::string& text, const std::string& details) {
    // A location that is no folder has no log: the job's own error says what is wrong with it.
    if (!is_folder(backup_root_)) return text;
    try {
        append_to_backup_log(backup_root_, backup_log_entry(local_now(), what_, title, text, details));
        return text;
    } catch (const OsError& error) {
        return text + "\n\nThe log " + path_text(backup_root_ / path_from_text(BACKUP_LOG_NAME)) +
               " could not be written: " + failure_reason(error) + ".";
    }
}

}  // namespace vellmorn
