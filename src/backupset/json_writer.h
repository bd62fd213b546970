#pragma once
// Writes a JsonValue as the text manifests hold.

#include "backupset/json_value.h"

#include <string>
#include <string_view>

namespace vellmorn {

// Two-space indentation, ": " and "," separators, ASCII only with lower-case \u escapes,
// "[]" for an empty array, line_end between lines and none after the last.
std::string format_json(const JsonValue& value, std::string_view line_end = "\n");

}  // namespace vellmorn
