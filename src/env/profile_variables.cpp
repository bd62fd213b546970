/*
 * Expands %NAME% references from left to right, copying the text between them as it stands. Names
 * resolve to the given profile's path or, for a fixed list of machine-wide variables, to this
 * process's environment; one name that resolves to neither gives up the whole value.
 */
#include "env/profile_variables.h"

#include "env/platform.h"
#include "env/text.h"

#include <algorithm>
#include <array>

namespace vellmorn {

namespace {

// Set alike for every user of the machine, lower-cased.
constexpr std::array<std::string_view, 7> MACHINE_VARIABLES{
    "systemdrive", "systemroot", "windir", "programdata", "allusersprofile", "public", "programfiles"};

std::optional<std::string> variable_value(std::string_view name, const Path& profile) {
    const std::string lower = lower_text(name);
    if (lower == "userprofile") return path_text(profile);
    if (std::find(MACHINE_VARIABLES.begin(), MACHINE_VARIABLES.end(), lower) == MACHINE_VARIABLES.end()) {
        return std::nullopt;
    }
    return platform::get_env(std::string(name).c_str());
}

}  // namespace

std::optional<std::string> expand_profile_variables(std::string_view value, const Path& profile) {
    std::string expanded;
    std::size_t pos = 0;
    while (pos < value.size()) {
        const std::size_t open = value.find('%', pos);
        // With no opening "%", close becomes npos as well, so the one test below covers both
        // cases.
        const std::size_t close = open == std::string_view::npos ? open : value.find('%', open + 1);
        if (close == std::string_view::npos) {
            expanded.append(value.substr(pos));
            break;
        }
        expanded.append(value.substr(pos, open - pos));
        const std::optional<std::string> variable = variable_value(value.substr(open + 1, close - open - 1), profile);
        if (!variable) return std::nullopt;
        expanded.append(*variable);
        // For "%USERPROFILE%\Docs", open is 0, close is 12 and the scan resumes at 13.
        pos = close + 1;
    }
    return expanded;
}

}  // namespace vellmorn
