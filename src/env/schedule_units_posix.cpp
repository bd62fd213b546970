#include "env/schedule_units_posix.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

namespace vellmorn::platform {

namespace {

constexpr std::string_view DESCRIPTION = "Description=Vellmorn scheduled backup";
constexpr std::string_view EXEC_START = "ExecStart=";
constexpr std::string_view ON_CALENDAR = "OnCalendar=";
// Ends the crontab line, so that it is found again among the user's own lines. The shell
// cron starts the line with takes it for a comment.
constexpr std::string_view CRONTAB_MARK = " # vellmorn-backup";
// As systemd and the task's weekday count: Monday first.
constexpr std::array<std::string_view, 7> WEEKDAYS{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

std::vector<std::string> command_of(const ScheduledTask& task) {
    std::vector<std::string> words{task.program.native()};
    words.insert(words.end(), task.arguments.begin(), task.arguments.end());
    return words;
}

// A word of ExecStart: in double quotes, with systemd's escapes, and "%" and "$" doubled
// so that neither a specifier nor a variable is read into a path.
std::string systemd_word(const std::string& word) {
    std::string out = "\"";
    for (const char c : word) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '%': out += "%%"; break;
            case '$': out += "$$"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// The words of line, between spaces, each read by read_word from its first character at i
// (which it moves past the word); nullopt when one is not of the form it reads.
template <typename ReadWord>
std::optional<std::vector<std::string>> words_of(std::string_view line, const ReadWord& read_word) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        std::optional<std::string> word = read_word(line, i);
        if (!word) return std::nullopt;
        words.push_back(std::move(*word));
    }
    return words;
}

// A word of an ExecStart line as systemd_word writes it.
std::optional<std::string> systemd_word_at(std::string_view line, std::size_t& i) {
    if (line[i] != '"') return std::nullopt;
    std::string word;
    for (++i;; ++i) {
        if (i >= line.size()) return std::nullopt;
        const char c = line[i];
        if (c == '"') break;
        const bool doubled = (c == '%' || c == '$') && i + 1 < line.size() && line[i + 1] == c;
        if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            word += next == 'n' ? '\n' : next;
        } else {
            if (doubled) ++i;
            word += c;
        }
    }
    ++i;
    return word;
}

// A word of a crontab line, for the shell cron runs it with: in single quotes, a quote
// inside closed and opened around it; "%", which cron makes a new line, escaped.
std::string shell_word(const std::string& word) {
    std::string out = "'";
    for (const char c : word) {
        if (c == '\'') {
            out += "'\\''";
        } else if (c == '%') {
            out += "\\%";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// A word of a crontab line as shell_word writes it: quoted pieces, with "\'" between them.
std::optional<std::string> shell_word_at(std::string_view line, std::size_t& i) {
    std::string word;
    while (i < line.size() && line[i] != ' ') {
        if (line.substr(i, 2) == "\\'") {
            word += '\'';
            i += 2;
            continue;
        }
        if (line[i] != '\'') return std::nullopt;
        for (++i;; ++i) {
            if (i >= line.size()) return std::nullopt;
            if (line[i] == '\'') break;
            if (line.substr(i, 2) == "\\%") ++i;
            word += line[i];
        }
        ++i;
    }
    return word;
}

std::string two_digits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::optional<int> number(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// The value of the first line of text that starts with key.
std::optional<std::string_view> value_of(std::string_view text, std::string_view key) {
    for (std::string_view line : split(text, '\n')) {
        if (line.starts_with(key)) return line.substr(key.size());
    }
    return std::nullopt;
}

bool take_command(ScheduledTask& task, const std::optional<std::vector<std::string>>& words) {
    if (!words || words->empty()) return false;
    task.program = Path(words->front());
    task.arguments.assign(words->begin() + 1, words->end());
    return true;
}

}  // namespace

std::string schedule_service_unit(const ScheduledTask& task) {
    std::string exec;
    for (const std::string& word : command_of(task)) exec += (exec.empty() ? "" : " ") + systemd_word(word);
    return "[Unit]\n" + std::string(DESCRIPTION) +
           "\n\n"
           "[Service]\n"
           "Type=oneshot\n" +
           std::string(EXEC_START) + exec + "\n";
}

std::string schedule_timer_unit(const ScheduledTask& task) {
    const std::string day = task.repeat == Repeat::weekly ? std::string(WEEKDAYS.at(task.weekday)) + " " : "";
    return "[Unit]\n" + std::string(DESCRIPTION) +
           "\n\n"
           "[Timer]\n" +
           std::string(ON_CALENDAR) + day + "*-*-* " + two_digits(task.hour) + ":" + two_digits(task.minute) +
           ":00\n"
           "Persistent=true\n"
           "\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

std::optional<ScheduledTask> task_of_units(std::string_view service, std::string_view timer) {
    ScheduledTask task;
    const auto exec = value_of(service, EXEC_START);
    if (!exec || !take_command(task, words_of(*exec, systemd_word_at))) return std::nullopt;
    const auto calendar = value_of(timer, ON_CALENDAR);
    if (!calendar) return std::nullopt;
    std::vector<std::string_view> parts = split(*calendar, ' ');
    if (parts.size() == 3) {
        task.repeat = Repeat::weekly;
        std::size_t day = 0;
        while (day < WEEKDAYS.size() && WEEKDAYS[day] != parts.front()) ++day;
        if (day == WEEKDAYS.size()) return std::nullopt;
        task.weekday = static_cast<int>(day);
        parts.erase(parts.begin());
    }
    if (parts.size() != 2 || parts[0] != "*-*-*") return std::nullopt;
    const std::vector<std::string_view> clock = split(parts[1], ':');
    if (clock.size() != 3 || clock[2] != "00") return std::nullopt;
    const auto hour = number(clock[0], 0, 23);
    const auto minute = number(clock[1], 0, 59);
    if (!hour || !minute) return std::nullopt;
    task.hour = *hour;
    task.minute = *minute;
    return task;
}

std::string crontab_with_task(std::string_view crontab, const std::optional<ScheduledTask>& task) {
    std::string out;
    std::vector<std::string_view> lines = split(crontab, '\n');
    if (lines.back().empty()) lines.pop_back();
    for (std::string_view line : lines) {
        if (!line.ends_with(CRONTAB_MARK)) out.append(line).append("\n");
    }
    if (task) {
        // cron counts the days of the week from Sunday, 0.
        const std::string day = task->repeat == Repeat::weekly ? std::to_string((task->weekday + 1) % 7) : "*";
        std::string line = std::to_string(task->minute) + " " + std::to_string(task->hour) + " * * " + day;
        for (const std::string& word : command_of(*task)) line += " " + shell_word(word);
        out += line + std::string(CRONTAB_MARK) + "\n";
    }
    return out;
}

std::optional<ScheduledTask> task_of_crontab(std::string_view crontab) {
    for (std::string_view line : split(crontab, '\n')) {
        if (!line.ends_with(CRONTAB_MARK)) continue;
        line.remove_suffix(CRONTAB_MARK.size());
        std::vector<std::string_view> fields;
        for (int field = 0; field < 5; ++field) {
            const std::size_t space = line.find(' ');
            if (space == std::string_view::npos) return std::nullopt;
            fields.push_back(line.substr(0, space));
            line.remove_prefix(space + 1);
        }
        ScheduledTask task;
        const auto minute = number(fields[0], 0, 59);
        const auto hour = number(fields[1], 0, 23);
        if (!minute || !hour || fields[2] != "*" || fields[3] != "*") return std::nullopt;
        task.minute = *minute;
        task.hour = *hour;
        if (fields[4] != "*") {
            const auto day = number(fields[4], 0, 6);
            if (!day) return std::nullopt;
            task.repeat = Repeat::weekly;
            task.weekday = (*day + 6) % 7;
        }
        if (!take_command(task, words_of(line, shell_word_at))) return std::nullopt;
        return task;
    }
    return std::nullopt;
}

}  // namespace vellmorn::platform
