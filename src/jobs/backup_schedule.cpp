/*
 * Turns a schedule into the task that runs it, reads it back from such a task, and works out and
 * words its times. The backup's choices travel as command-line words: task_of_schedule writes them
 * and schedule_of_task reads them with parse_command_line, so a word added on one side must be
 * known to the other. Times are local clock fields, and weekdays count from Monday 0.
 */
#include "jobs/backup_schedule.h"

#include "env/drive_volume.h"

#include <array>
#include <chrono>
#include <cstdio>

namespace vellmorn {

namespace {

constexpr std::array<const char*, 7> WEEKDAY_NAMES{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                   "Friday", "Saturday", "Sunday"};
constexpr std::array<const char*, 12> MONTH_NAMES{"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};

// Monday 0 to Sunday 6.
int weekday_of(std::chrono::sys_days day) {
    // c_encoding counts from Sunday 0, so adding 6 modulo 7 shifts the week to start on Monday:
    // Wednesday is 3, and (3 + 6) % 7 = 2; Sunday gives 6.
    return static_cast<int>((std::chrono::weekday(day).c_encoding() + 6) % 7);
}

std::string clock_text(int hour, int minute) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

}  // namespace

ScheduledTask task_of_schedule(const BackupSchedule& schedule, const Path& program, bool administrator) {
    ScheduledTask task{.repeat = schedule.repeat,
                       .weekday = schedule.weekday,
                       .hour = schedule.hour,
                       .minute = schedule.minute,
                       .program = program,
                       .arguments = {"--backup-profile", "--location", path_text(schedule.location)},
                       .highest_privileges = schedule.every_profile && administrator};
    std::vector<std::string>& words = task.arguments;
    if (const std::optional<std::string> volume = drive_volume_of(schedule.location)) {
        words.insert(words.end(), {"--volume", *volume});
    }
    if (schedule.every_profile) words.push_back("--every-profile");
    if (schedule.full) words.push_back("--full");
    if (!schedule.folders.is_everything()) words.insert(words.end(), {"--folders", item_choice_text(schedule.folders)});
    if (schedule.keep) words.insert(words.end(), {"--keep", std::to_string(*schedule.keep)});
    // schedule_of_task takes a task without this word for a foreign one, and run_command_line
    // records only runs that carry it.
    words.push_back("--scheduled");
    return task;
}

std::optional<BackupSchedule> schedule_of_task(const ScheduledTask& task) {
    std::string ignored;
    const std::optional<CommandLine> command = parse_command_line(task.arguments, ignored);
    // The location must be there before it is dereferenced below. The volume is not carried over,
    // as task_of_schedule looks it up afresh from the location.
    if (!command || command->job != "--backup-profile" || !command->location || !command->scheduled) {
        return std::nullopt;
    }
    return BackupSchedule{.repeat = task.repeat,
                          .weekday = task.weekday,
                          .hour = task.hour,
                          .minute = task.minute,
                          .location = *command->location,
                          .every_profile = command->every_profile,
                          .full = command->full,
                          .folders = command->folders,
                          .keep = command->keep};
}

LocalTime next_run(const BackupSchedule& schedule, const LocalTime& now) {
    std::chrono::sys_days day = day_of(now);
    // The starting minute itself counts as passed: at 18:30 a daily 18:30 schedule runs next
    // tomorrow.
    const bool passed_today = now.hour * 60 + now.minute >= schedule.hour * 60 + schedule.minute;
    if (schedule.repeat == Repeat::daily) {
        if (passed_today) day += std::chrono::days(1);
    } else {
        // The added 7 keeps the remainder from going negative: from Friday (4) to Monday (0) it is
        // (0 - 4 + 7) % 7 = 3 days.
        int ahead = (schedule.weekday - weekday_of(day) + 7) % 7;
        if (ahead == 0 && passed_today) ahead = 7;
        // Adding to a day count, not to the day field, carries over month and year ends.
        day += std::chrono::days(ahead);
    }
    const std::chrono::year_month_day date(day);
    return LocalTime{.year = static_cast<int>(date.year()),
                     .month = static_cast<int>(static_cast<unsigned>(date.month())),
                     .day = static_cast<int>(static_cast<unsigned>(date.day())),
                     .hour = schedule.hour,
                     .minute = schedule.minute};
}

std::string repeat_text(const BackupSchedule& schedule) {
    // A weekday outside 0 to 6 makes at() throw std::out_of_range.
    const std::string day = schedule.repeat == Repeat::daily ? "day" : WEEKDAY_NAMES.at(schedule.weekday);
    return "Every " + day + " at " + clock_text(schedule.hour, schedule.minute);
}

std::string run_time_text(const LocalTime& time) {
    return std::string(WEEKDAY_NAMES.at(weekday_of(day_of(time)))) + " " + std::to_string(time.day) + " " +
           MONTH_NAMES.at(time.month - 1) + " " + std::to_string(time.year) + " at " + clock_text(time.hour, time.minute);
}

}  // namespace vellmorn
