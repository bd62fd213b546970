#pragma once
// How long a job took, taken out of its final dialog: on a busy machine it is anything,
// and no part of what a test checks. The frame's own test gives it a clock instead.

#include <regex>
#include <string>

namespace vellmorn::testing {

// The text with " in 12 s." (or any other duration a final dialog gives) as " in {time}.".
inline std::string timeless(const std::string& text) {
    static const std::regex DURATION(R"( in (less than a second|\d+ s|\d+ min \d+ s|\d+ h \d+ min)\.)");
    return std::regex_replace(text, DURATION, " in {time}.");
}

}  // namespace vellmorn::testing
