#include "copy/copy_engine.h"

#include <system_error>

namespace vellmorn {

// Every failure the system reports (OsError, filesystem_error and their kin) derives
// from system_error; anything else is a fault of another kind.
bool is_locked_file_error(const std::exception& error) {
    return dynamic_cast<const std::system_error*>(&error) != nullptr;
}

}  // namespace vellmorn
