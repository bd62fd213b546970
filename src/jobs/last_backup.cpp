/*
 * Turns a list of backup sets into the one line the window shows about the last profile backup.
 * The first complete profile set with a readable date is answered at once, so the list must come
 * newest first. Ages are counted in calendar days, not in spans of 24 hours.
 */
#include "jobs/last_backup.h"

#include <charconv>
#include <chrono>
#include <optional>

namespace vellmorn {

namespace {

// Text with no leading digits leaves 0, so an unreadable month or day makes a date that ok()
// rejects.
int number(std::string_view text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The day of "2025-03-07 14:05:09".
std::optional<std::chrono::sys_days> day_of_text(std::string_view time) {
    // Sixteen characters reach through the minutes, which also keeps the caller's substr(11, 5) in
    // range.
    if (time.size() < 16) return std::nullopt;
    const std::chrono::year_month_day date(std::chrono::year(number(time.substr(0, 4))),
                                           std::chrono::month(static_cast<unsigned>(number(time.substr(5, 2)))),
                                           std::chrono::day(static_cast<unsigned>(number(time.substr(8, 2)))));
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days(date);
}

}  // namespace

std::string last_backup_text(const std::vector<ListedSet>& sets, const LocalTime& now) {
    const std::chrono::sys_days today = day_of(now);
    for (const ListedSet& set : sets) {
        const bool profile = set.kind == SetKind::current_profile || set.kind == SetKind::all_profiles;
        if (!profile || set.state != SetState::complete) continue;
        const std::optional<std::chrono::sys_days> day = day_of_text(set.time);
        if (!day) continue;
        const std::string clock = set.time.substr(11, 5);
        // A set dated after today (a clock set wrong) is said as today's.
        const auto days = (today - *day).count();
        // A set from 23:50 seen at 00:10 gives days == 1, so it reads as yesterday's.
        if (days <= 0) return "Last backup: today at " + clock;
        if (days == 1) return "Last backup: yesterday at " + clock;
        return "Last backup: " + std::to_string(days) + " days ago";
    }
    return "Last backup: none in this location";
}

}  // namespace vellmorn
