/*
 * Turns JSON text into a JsonValue by recursive descent, with one byte cursor, pos_, shared by the
 * parsing methods. parse_document skips white space, lets parse_value choose a method from the
 * next byte, and then requires the end of the text. Arrays and objects call parse_value again for
 * what they hold and pass the depth along, which bounds the recursion. A value's method starts
 * with the cursor on its first byte and leaves it just past its last; white space around it is the
 * caller's job. The first error throws JsonError, so a partial value is never returned.
 */
#include "backupset/json_reader.h"

#include "env/text.h"

#include <charconv>
#include <unordered_map>

namespace vellmorn {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digit's value from 0 to 15 in either letter case ('B' gives 11), or -1 for a character that
// is no hex digit.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Serves one document: pos_ starts at 0 and is never reset. It may reach text_.size() but not pass
// it, which the substr calls and the length check in parse_hex4 rely on.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    JsonValue parse_document() {
        // parse_value would refuse these bytes too, but only as an unexpected character.
        if (text_.starts_with("\xEF\xBB\xBF")) fail("a byte-order mark is not allowed");
        skip_space();
        JsonValue value = parse_value(0);
        skip_space();
        if (pos_ != text_.size()) fail("unexpected data after the value");
        return value;
    }

private:
    // The message gives the cursor's place, so a caller that has already moved past the fault sets
    // pos_ back first.
    [[noreturn]] void fail(const char* what) const {
        throw JsonError(std::string("Invalid JSON: ") + what + " at byte " + std::to_string(pos_));
    }

    bool at_end() const { return pos_ >= text_.size(); }
    // '\0' at the end; a NUL byte in the text is invalid wherever peek() is asked.
    char peek() const { return at_end() ? '\0' : text_[pos_]; }

    void skip_space() {
        while (!at_end() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }

    // At the end of the text peek() gives '\0', which matches none of the characters asked for, so
    // cut-off input fails here as well.
    void expect(char c, const char* what) {
        if (peek() != c) fail(what);
        ++pos_;
    }

    // depth counts the arrays and objects around this value. The outermost container gets 1, so
    // 512 levels pass and the 513th fails.
    JsonValue parse_value(int depth) {
        switch (peek()) {
            case '{':
                return parse_object(depth + 1);
            case '[':
                return parse_array(depth + 1);
            case '"':
                return parse_string_text();
            case 't':
                return parse_literal("true", true);
            case 'f':
                return parse_literal("false", false);
            case 'n':
                return parse_literal("null", nullptr);
            default:
                if (peek() == '-' || is_digit(peek())) return parse_number();
                // A NUL byte and the end of the text look the same to peek(), so at_end() picks
                // the message.
                fail(at_end() ? "unexpected end of text" : "unexpected character");
        }
    }

    // substr stops at the end of the text, so a cut-off "tru" simply compares unequal. What
    // follows the word is left to the caller: "truex" passes here and fails on the 'x'.
    JsonValue parse_literal(std::string_view word, JsonValue value) {
        if (text_.substr(pos_, word.size()) != word) fail("unknown word");
        pos_ += word.size();
        return value;
    }

    JsonValue parse_object(int depth) {
        if (depth > JSON_MAX_DEPTH) fail("nesting too deep");
        ++pos_;
        JsonObject members;
        skip_space();
        if (peek() == '}') {
            ++pos_;
            return members;
        }
        // Where each key stands, so that a repeated key replaces the value in place.
        std::unordered_map<std::string, std::size_t> places;
        // After a comma the loop asks for a key again, so a trailing comma as in {"a":1,} is an
        // error.
        for (;;) {
            if (peek() != '"') fail("expected a key");
            std::string key = parse_string_text();
            skip_space();
            expect(':', "expected ':'");
            skip_space();
            JsonValue value = parse_value(depth);
            // places keeps its own copy of the key, because the original is moved into members
            // below. It stores indexes, which stay valid when the vector grows.
            // {"a":1,"b":2,"a":3} becomes a: 3, b: 2.
            const auto [place, added] = places.try_emplace(key, members.size());
            if (added) {
                members.emplace_back(std::move(key), std::move(value));
            } else {
                members[place->second].second = std::move(value);
            }
            skip_space();
            if (peek() == ',') {
                ++pos_;
                skip_space();
                continue;
            }
            expect('}', "expected ',' or '}'");
            return members;
        }
    }

    JsonValue parse_array(int depth) {
        if (depth > JSON_MAX_DEPTH) fail("nesting too deep");
        ++pos_;
        JsonArray elements;
        skip_space();
        if (peek() == ']') {
            ++pos_;
            return elements;
        }
        for (;;) {
            // A trailing comma as in [1,] fails here, since ']' starts no value.
            elements.push_back(parse_value(depth));
            skip_space();
            if (peek() == ',') {
                ++pos_;
                skip_space();
                continue;
            }
            expect(']', "expected ',' or ']'");
            return elements;
        }
    }

    // Reads keys as well as string values. The cursor must stand on the opening quote; the result
    // is the decoded text without quotes.
    std::string parse_string_text() {
        ++pos_;
        std::string out;
        for (;;) {
            if (at_end()) fail("unterminated string");
            // Unsigned, because a plain char may be negative for bytes from 0x80 up and would then
            // pass for a control character.
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c == '\\') {
                parse_escape(out);
            } else if (c < 0x20) {
                fail("control character in a string");
            } else if (c < 0x80) {
                out.push_back(static_cast<char>(c));
                ++pos_;
            } else {
                // Raw text must be valid UTF-8: surrogates can only come from escapes.
                const std::size_t start = pos_;
                const char32_t cp = next_code_point(text_, pos_);
                // U+FFFD itself takes three bytes in UTF-8, so one that used up a single byte
                // marks an invalid byte. The cursor goes back so that the error names where the
                // sequence starts.
                if ((cp == 0xFFFD && pos_ - start == 1) || (cp >= 0xD800 && cp <= 0xDFFF)) {
                    pos_ = start;
                    fail("invalid UTF-8");
                }
                out.append(text_.substr(start, pos_ - start));
            }
        }
    }

    void parse_escape(std::string& out) {
        ++pos_;
        if (at_end()) fail("unterminated string");
        const char c = text_[pos_++];
        switch (c) {
            case '"':
            case '\\':
            case '/':
                out.push_back(c);
                return;
            case 'b':
                out.push_back('\b');
                return;
            case 'f':
                out.push_back('\f');
                return;
            case 'n':
                out.push_back('\n');
                return;
            case 'r':
                out.push_back('\r');
                return;
            case 't':
                out.push_back('\t');
                return;
            case 'u':
                break;
            default:
                // Back onto the character after the backslash, so that the error points at it.
                --pos_;
                fail("invalid escape");
        }
        char32_t cp = parse_hex4();
        // A high surrogate directly followed by an escaped low one is one character;
        // any other surrogate stays a lone one.
        if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            // Remembered because the second escape may turn out not to belong to the first.
            const std::size_t after_high = pos_;
            pos_ += 2;
            const char32_t low = parse_hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
                pos_ = after_high;
            }
        }
        append_code_point(out, cp);
    }

    char32_t parse_hex4() {
        if (text_.size() - pos_ < 4) fail("invalid \\u escape");
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex_value(text_[pos_ + i]);
            if (digit < 0) fail("invalid \\u escape");
            value = value * 16 + static_cast<char32_t>(digit);
        }
        pos_ += 4;
        return value;
    }

    // The grammar is checked by hand before the conversion, because from_chars also takes forms
    // JSON forbids, such as "-inf" or "007". After a leading 0 no more digits are read, so "01"
    // ends at the 0 and the caller fails on the 1.
    JsonValue parse_number() {
        const std::size_t start = pos_;
        if (peek() == '-') ++pos_;
        if (peek() == '0') {
            ++pos_;
        } else if (is_digit(peek())) {
            while (is_digit(peek())) ++pos_;
        } else {
            fail("invalid number");
        }
        if (peek() == '.') {
            ++pos_;
            if (!is_digit(peek())) fail("invalid number");
            while (is_digit(peek())) ++pos_;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++pos_;
            if (peek() == '+' || peek() == '-') ++pos_;
            if (!is_digit(peek())) fail("invalid number");
            while (is_digit(peek())) ++pos_;
        }
        double value = 0;
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        const auto [end, error] = std::from_chars(first, last, value);
        // Numbers beyond a double's range have no faithful value; no manifest holds any.
        if (error != std::errc() || end != last) {
            pos_ = start;
            fail("number out of range");
        }
        return value;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// The result owns its strings, so text only has to live through the call.
JsonValue parse_json(std::string_view text) { return Parser(text).parse_document(); }

}  // namespace vellmorn
