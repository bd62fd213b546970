/*
 * Writes a JsonValue as indented ASCII text, appended piece by piece to one string that
 * format_json owns. append_value chooses the form by the type held and calls itself for the
 * contents of arrays and objects, one level deeper. Strings and object keys share append_string,
 * so both are escaped alike. A number that is not finite raises JsonError, and the text built so
 * far is dropped.
 */
#include "backupset/json_writer.h"

#include "env/text.h"

#include <charconv>
#include <cmath>

namespace vellmorn {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

void append_u_escape(std::string& out, char32_t unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(HEX_DIGITS[(unit >> shift) & 0xF]);
}

void append_string(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            ++pos;
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    // JSON demands escapes below 0x20 only; 0x7F is escaped here as well.
                    if (c < 0x20 || c == 0x7F) {
                        append_u_escape(out, c);
                    } else {
                        out.push_back(static_cast<char>(c));
                    }
            }
            continue;
        }
        const std::size_t start = pos;
        char32_t cp = next_code_point(text, pos);
        // A byte that starts no valid sequence is written as its surrogate escape, the
        // same form the text of an undecodable file name has.
        if (cp == 0xFFFD && pos - start == 1) cp = 0xDC00 + c;
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            append_u_escape(out, 0xD800 + (v >> 10));
            append_u_escape(out, 0xDC00 + (v & 0x3FF));
        } else {
            append_u_escape(out, cp);
        }
    }
    out.push_back('"');
}

// Integral values as integers, others in the shortest form that reads back exactly,
// in fixed notation for decimal exponents -4 to 15 and scientific otherwise.
void append_number(std::string& out, double value) {
    // to_chars would write such a value as a word like "inf", which is not JSON.
    if (!std::isfinite(value)) throw JsonError("JSON has no form for a number that is not finite");
    char buffer[64];
    // Below 1e16 the value fits a long long, so the cast is exact: 3.0 is written as 3, and
    // negative zero as 0. Larger integral values go on to the scientific form, 1e16 as 1e+16.
    if (value == std::trunc(value) && std::fabs(value) < 1e16) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
        out.append(buffer, result.ptr);
        return;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    int exponent = 0;
    // from_chars reads a minus sign but refuses a plus, so "e+" is skipped whole while for "e-"
    // only the 'e' is.
    std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1), scientific.data() + scientific.size(),
                    exponent);
    if (exponent < -4 || exponent >= 16) {
        out.append(scientific);
        return;
    }
    std::string_view mantissa = scientific.substr(0, e);
    if (mantissa.front() == '-') {
        out.push_back('-');
        mantissa.remove_prefix(1);
    }
    // The significant digits without the point, which is set anew below according to the exponent.
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') digits.push_back(c);
    }
    if (exponent < 0) {
        out += "0.";
        // 0.00125 arrives as 1.25e-03: the digits are 125 and the exponent is -3, so two zeros go
        // between the point and the digits.
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        // Not integral, so there are digits after the point.
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        // 1234.5 arrives as 1.2345e+03, so four digits of 12345 stand before the point and the 5
        // after it.
        out.append(digits, 0, whole);
        out.push_back('.');
        out.append(digits, whole);
    }
}

// Ends the current line and starts the next, so it runs before an element and before a closing
// bracket, never after the last one.
void append_indent(std::string& out, std::string_view line_end, int level) {
    out += line_end;
    out.append(static_cast<std::size_t>(level) * 2, ' ');
}

// level is that of the line the value starts on. The value's first character is not indented here,
// because it may follow a key on the same line; only the lines it opens itself are.
void append_value(std::string& out, const JsonValue& value, std::string_view line_end, int level) {
    if (value.is_null()) {
        out += "null";
    } else if (value.is_bool()) {
        out += value.as_bool() ? "true" : "false";
    } else if (value.is_number()) {
        append_number(out, value.as_number());
    } else if (value.is_string()) {
        append_string(out, value.as_string());
    } else if (value.is_array()) {
        const JsonArray& elements = value.as_array();
        if (elements.empty()) {
            out += "[]";
            return;
        }
        out.push_back('[');
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (i > 0) out.push_back(',');
            append_indent(out, line_end, level + 1);
            append_value(out, elements[i], line_end, level + 1);
        }
        append_indent(out, line_end, level);
        out.push_back(']');
    } else {
        // Members go out in stored order. An object built by hand with a repeated key has both
        // entries written, and parsing the text then keeps the last value.
        const JsonObject& members = value.as_object();
        if (members.empty()) {
            out += "{}";
            return;
        }
        out.push_back('{');
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0) out.push_back(',');
            append_indent(out, line_end, level + 1);
            append_string(out, members[i].first);
            out += ": ";
            append_value(out, members[i].second, line_end, level + 1);
        }
        append_indent(out, line_end, level);
        out.push_back('}');
    }
}

}  // namespace

std::string format_json(const JsonValue& value, std::string_view line_end) {
    std::string out;
    append_value(out, value, line_end, 0);
    return out;
}

}  // namespace vellmorn
