#pragma once
// A failure that no check covers ends the handler it arose in and is written to standard
// error; the window stays.

#include <functional>
#include <string_view>

namespace vellmorn {

// Runs action; a failure escaping it is written to standard error, naming what was run.
void run_reporting_failures(std::string_view what, const std::function<void()>& action) noexcept;

}  // namespace vellmorn
