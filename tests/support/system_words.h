#pragma once
// What the system itself says about an error, found here without the program's help, so
// that tests can tell a failure that reads in the system's own words.

#include <string>

namespace vellmorn::testing {

// How a failure shows the system's error code: on Windows its message (FormatMessageW) on
// one line without the final full stop and without a number; on POSIX strerror's words
// with the errno value, "Not a directory (error 20)".
std::string failure_words(int code);

}  // namespace vellmorn::testing
