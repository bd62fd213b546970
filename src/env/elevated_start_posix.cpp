#include "env/elevated_start.h"

#include "env/errors.h"

#include <cerrno>

namespace vellmorn {

// A Linux desktop has no prompt of its own for this: a person runs the program as root.
bool can_start_elevated() { return false; }

void start_elevated(const Path& program, const std::vector<std::string>&) {
    throw_os_error(std::error_code(ENOTSUP, std::generic_category()), "Could not start as administrator", program);
}

}  // namespace vellmorn
