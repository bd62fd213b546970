/*
 * Sets the time through std::filesystem, which raises filesystem_error on failure.
 */
#include "support/folder_time.h"

namespace vellmorn::testing {

void set_folder_time(const Path& folder, std::chrono::sys_seconds time) {
    // The file clock may count from another epoch than the system clock, hence the conversion.
    std::filesystem::last_write_time(folder, std::chrono::file_clock::from_sys(time));
}

}  // namespace vellmorn::testing
