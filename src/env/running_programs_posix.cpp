/*
 * Looks for a process by comparing the name with each /proc entry's comm file.
 */
#include "env/running_programs.h"

#include "env/text.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace vellmorn {

bool program_running(std::string_view name) {
    const std::string wanted = lower_text(name);
    std::error_code ec;
    // If /proc cannot be opened, the range is empty and the answer is false.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        if (comm && std::getline(comm, command) && lower_text(command) == wanted) return true;
    }
    return false;
}

}  // namespace vellmorn
