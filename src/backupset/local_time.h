#pragma once
// The local clock, and the two ways backup sets print it.

#include <chrono>
#include <string>
#include <string_view>

namespace vellmorn {

struct LocalTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
};

LocalTime local_now();
// The local clock's reading at a moment.
LocalTime local_time_at(std::chrono::system_clock::time_point moment);
// The calendar day of a reading, to count days and tell weekdays by.
inline std::chrono::sys_days day_of(const LocalTime& time) {
    return std::chrono::year_month_day(std::chrono::year(time.year),
                                       std::chrono::month(static_cast<unsigned>(time.month)),
                                       std::chrono::day(static_cast<unsigned>(time.day)));
}

// "2025-03-07_14-05-09": the stamp of a set folder's name.
std::string format_folder_stamp(const LocalTime& time);

// "2025-03-07T14:05:09.123456", or without the fraction when the microseconds are 0.
std::string format_created(const LocalTime& time);

}  // namespace vellmorn
