/*
 * Turns moments of the system clock into local calendar fields and prints such readings. local_now
 * passes the current time to local_time_at, which has the C library work out the date and time
 * from whole seconds and adds the microseconds itself. The two format functions print the fields
 * as given, without checking or converting them.
 */
#include "backupset/local_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vellmorn {

namespace {

// Both calls fill the caller's own struct instead of a shared one, but they take their arguments
// in opposite order.
std::tm to_local_tm(std::time_t seconds) {
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &seconds);
#else
    localtime_r(&seconds, &parts);
#endif
    return parts;
}

}  // namespace

LocalTime local_now() { return local_time_at(std::chrono::system_clock::now()); }

LocalTime local_time_at(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    const auto now = time_point_cast<microseconds>(moment);
    // Split into whole seconds and the microseconds past them; floor keeps the
    // fraction non-negative for times before the epoch too.
    const auto whole = floor<seconds>(now);
    const std::tm parts = to_local_tm(system_clock::to_time_t(whole));
    // tm counts years from 1900 and months from 0: 125 and 2 mean March 2025.
    return LocalTime{.year = parts.tm_year + 1900,
                     .month = parts.tm_mon + 1,
                     .day = parts.tm_mday,
                     .hour = parts.tm_hour,
                     .minute = parts.tm_min,
                     .second = parts.tm_sec,
                     .microsecond = static_cast<int>((now - whole).count())};
}

// Hyphens separate the time parts because Windows allows no colon in a file name.
std::string format_folder_stamp(const LocalTime& time) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

std::string format_created(const LocalTime& time) {
    char text[80];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", time.year, time.month, time.day,
                               time.hour, time.minute, time.second);
    if (time.microsecond != 0) {
        // Written from the terminating NUL on; 42 microseconds give ".000042".
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%06d", time.microsecond);
    }
    return text;
}

}  // namespace vellmorn
