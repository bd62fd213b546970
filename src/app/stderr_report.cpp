/*
 * Since the function is noexcept, an exception passing both handlers would end the process; the
 * second takes those not derived from std::exception, which offer no message.
 */
#include "app/stderr_report.h"

#include "program_identity.h"

#include <exception>
#include <iostream>

namespace vellmorn {

void run_reporting_failures(std::string_view what, const std::function<void()>& action) noexcept {
    try {
        action();
    } catch (const std::exception& error) {
        std::cerr << APP_TITLE << ": " << what << ": " << error.what() << std::endl;
    } catch (...) {
        std::cerr << APP_TITLE << ": " << what << ": unknown failure" << std::endl;
    }
}

}  // namespace vellmorn
