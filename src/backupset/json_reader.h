#pragma once
// Reads JSON text into a JsonValue.

#include "backupset/json_value.h"

#include <string_view>

namespace vellmorn {

// How deeply arrays and objects may nest in parsed text, so that hostile input cannot
// exhaust the stack.
inline constexpr int JSON_MAX_DEPTH = 512;

// Strict JSON: no NaN or Infinity, no byte-order mark, no trailing data, valid UTF-8 only.
// Lone surrogate escapes are accepted and kept as lone surrogates; of duplicate keys the
// last counts (at the first one's place). Raises JsonError.
JsonValue parse_json(std::string_view text);

}  // namespace vellmorn
