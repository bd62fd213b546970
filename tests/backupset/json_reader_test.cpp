/*
 * Holds parse_json to strict JSON with tables of input: accepted text is compared with the value
 * it must give, and rejected text must throw JsonError. An escaped lone surrogate is accepted and
 * kept in three-byte form, although the same bytes standing raw in the input are refused as
 * invalid UTF-8. Nesting beyond JSON_MAX_DEPTH ends in the same JsonError.
 */
#include "backupset/json_reader.h"

#include <gtest/gtest.h>

namespace vellmorn {
namespace {

TEST(JsonReader, ReadsValidText) {
    struct Case {
        std::string text;
        JsonValue value;
    };
    const Case cases[] = {
        {" \t\r\n{\"a\" : [1, 2.5, -0.5e1, 1E+2, -0, true, false, null]}\r\n",
         JsonObject{{"a", JsonArray{1.0, 2.5, -5.0, 100.0, 0.0, true, false, nullptr}}}},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u00E9\u00e9")", "\xc3\xa9\xc3\xa9"},
        {"\"Jos\xc3\xa9 \xf0\x9f\x98\x80\"", "Jos\xc3\xa9 \xf0\x9f\x98\x80"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {R"("\u0000")", std::string(1, '\0')},
        // Lone surrogates are kept as they are, in generalised UTF-8.
        {R"("\ud800")", "\xed\xa0\x80"},
        {R"("\udcff")", "\xed\xb3\xbf"},
        {R"("\ud800A")", "\xed\xa0\x80" "A"},
        {R"("\ud800\u0041")", "\xed\xa0\x80" "A"},
        {R"("\ude00\ud83d")", "\xed\xb8\x80\xed\xa0\xbd"},
        {R"("\ud800\ud800\udc00")", "\xed\xa0\x80\xf0\x90\x80\x80"},
        {"[]", JsonArray{}},
        {"{ }", JsonObject{}},
        {"[[],{}]", JsonArray{JsonArray{}, JsonObject{}}},
        {"\"\"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, parse_json(c.text)) << c.text;
}

TEST(JsonReader, LastDuplicateKeyWinsAtTheFirstPlace) {
    const JsonValue value = parse_json(R"({"a": 1, "b": {"x": 1, "x": 2}, "a": 3})");
    // The second "a" replaces the value 1 with 3 but keeps its place ahead of "b". Nested objects
    // follow the same rule.
    EXPECT_EQ((JsonValue(JsonObject{{"a", 3.0}, {"b", JsonObject{{"x", 2.0}}}})), value);
    EXPECT_EQ(JsonValue(3.0), *value.find("a"));
    EXPECT_EQ(nullptr, value.find("c"));
    // Looking up a key in something other than an object gives null, not an error.
    EXPECT_EQ(nullptr, parse_json("[1]").find("a"));
}

TEST(JsonReader, RejectsWhatIsNotStrictJson) {
    // Held as std::string because some cases contain a NUL. As a plain C string, "[1]\0" would
    // shrink to the valid "[1]" and test nothing.
    const std::string cases[] = {
        "",
        " \r\n",
        "\xEF\xBB\xBF{}",
        "NaN",
        "Infinity",
        "-Infinity",
        "[NaN]",
        "{\"a\": -Infinity}",
        "{} x",
        "{}{}",
        "[1,]",
        "[,1]",
        "{\"a\":1,}",
        "{'a':1}",
        "{a:1}",
        "{\"a\" 1}",
        "{1:2}",
        "[1 2]",
        "\"abc",
        "\"a\x01" "b\"",
        "\"tab\there\"",
        "\"line\nbreak\"",
        "\"\\x41\"",
        "\"\\u12\"",
        "\"\\u12G4\"",
        "\"\\U0041\"",
        "\"\\",
        "01",
        "-01",
        "1.",
        ".5",
        "+1",
        "-",
        "1e",
        "1e+",
        "0x10",
        "1e400",
        "-1e400",
        "tru",
        "nul",
        "True",
        "// note\n{}",
        "/* note */{}",
        "[",
        "]",
        "{",
        "{\"a\":",
        std::string("[1]\0", 4),
        std::string("\0", 1),
        "\v{}",
        "\xc2\xa0{}",
        // Invalid UTF-8 in the file: a stray byte, an overlong form, an encoded
        // surrogate, beyond U+10FFFF and a cut-off sequence.
        "\"\xff\"",
        "\"\xc0\xaf\"",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xe2\x82\"",
    };
    for (const std::string& text : cases) EXPECT_THROW(parse_json(text), JsonError) << text;
}

TEST(JsonReader, LimitsNesting) {
    // Opens and closes the same number of arrays, so the text is valid JSON and can fail on depth
    // alone.
    const auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
    };
    // The limit is inclusive: exactly JSON_MAX_DEPTH levels still parse.
    EXPECT_NO_THROW(parse_json(nested(JSON_MAX_DEPTH)));
    EXPECT_THROW(parse_json(nested(JSON_MAX_DEPTH + 1)), JsonError);
    // Deep enough to overflow the stack if the reader recursed without bound.
    EXPECT_THROW(parse_json(std::string(1'000'000, '[')), JsonError);
    std::string objects;
    // Objects count towards the limit as arrays do. The closing braces added below balance the
    // text, so again depth is the cause of the error.
    for (int i = 0; i < JSON_MAX_DEPTH + 1; ++i) objects += "{\"a\":";
    EXPECT_THROW(parse_json(objects + "1" + std::string(JSON_MAX_DEPTH + 1, '}')), JsonError);
}

}  // namespace
}  // namespace vellmorn
