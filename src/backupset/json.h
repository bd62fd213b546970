#pragma once
// A small JSON value with the reader and writer that manifests need. Objects keep their
// members in order. Strings are our text (UTF-8 with lone surrogates allowed, see
// env/text.h).

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vellmorn {

class JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;

class JsonValue {
public:
    JsonValue() = default;  // null
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value) : value_(value) {}
    JsonValue(double value) : value_(value) {}
    JsonValue(std::string value) : value_(std::move(value)) {}
    JsonValue(std::string_view value) : value_(std::string(value)) {}
    JsonValue(const char* value) : value_(std::string(value)) {}
    JsonValue(JsonArray value) : value_(std::move(value)) {}
    JsonValue(JsonObject value) : value_(std::move(value)) {}

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(value_); }
    bool is_bool() const { return std::holds_alternative<bool>(value_); }
    bool is_number() const { return std::holds_alternative<double>(value_); }
    bool is_string() const { return std::holds_alternative<std::string>(value_); }
    bool is_array() const { return std::holds_alternative<JsonArray>(value_); }
    bool is_object() const { return std::holds_alternative<JsonObject>(value_); }

    bool as_bool() const { return std::get<bool>(value_); }
    double as_number() const { return std::get<double>(value_); }
    const std::string& as_string() const { return std::get<std::string>(value_); }
    const JsonArray& as_array() const { return std::get<JsonArray>(value_); }
    const JsonObject& as_object() const { return std::get<JsonObject>(value_); }
    JsonArray& as_array() { return std::get<JsonArray>(value_); }
    JsonObject& as_object() { return std::get<JsonObject>(value_); }

    // An object's member, or nullptr when absent (or when this is not an object).
    const JsonValue* find(std::string_view key) const;

    friend bool operator==(const JsonValue&, const JsonValue&) = default;

private:
    std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> value_;
};

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How deeply arrays and objects may nest in parsed text, so that hostile input cannot
// exhaust the stack.
inline constexpr int JSON_MAX_DEPTH = 512;

// Strict JSON: no NaN or Infinity, no byte-order mark, no trailing data, valid UTF-8 only.
// Lone surrogate escapes are accepted and kept as lone surrogates; of duplicate keys the
// last counts (at the first one's place). Raises JsonError.
JsonValue parse_json(std::string_view text);

// Two-space indentation, ": " and "," separators, ASCII only with lower-case \u escapes,
// "[]" for an empty array, line_end between lines and none after the last.
std::string format_json(const JsonValue& value, std::string_view line_end = "\n");

}  // namespace vellmorn
