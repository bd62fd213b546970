// The writer against python3's json.dumps(obj, indent=2), an independent writer of the
// same format. On Linux the test runs python3 itself; under Wine there is no python3,
// so python3's output for the same document is checked in as
// fixtures/writer_oracle.json. The Linux run also checks that file against python3; to
// regenerate it after changing the document, run on Linux:
//   VELLMORN_WRITE_FIXTURES=1 build/linux/tests/test_backupset --gtest_filter='JsonWriter.*'

#include "backupset/json_reader.h"
#include "backupset/json_writer.h"
#include "backupset/manifest.h"
#include "env/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vellmorn {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Located next to this source through __FILE__, so the source tree must still be in place when the
// test runs.
const Path ORACLE_FIXTURE = Path(__FILE__).parent_path() / "fixtures" / "writer_oracle.json";

// Valid Unicode only: python3 builds its strings from these bytes.
const std::string AWKWARD_TEXTS[] = {
    "plain",
    "",
    "quote \" mark",
    "back\\slash",
    "C:\\Users\\Bob\\Documents",
    "so/li/dus </script>",
    "\b\f\n\r\t",
    std::string("nul \0 byte", 10),
    "\x01\x02\x1b\x1f",
    "space ~ DEL \x7f",
    "Jos\xc3\xa9",
    "\xc2\x80 \xc2\x9f \xc2\xa0 \xc3\xbf",
    "\xe2\x82\xac \xe2\x80\xa8 \xef\xbf\xbd \xef\xbf\xbf",
    "emoji \xf0\x9f\x98\x80",
    "\xf0\x90\x80\x80 \xf4\x8f\xbf\xbf",
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
};

JsonValue oracle_document() {
    JsonArray texts(std::begin(AWKWARD_TEXTS), std::end(AWKWARD_TEXTS));
    JsonObject as_keys;
    // Each text also serves as a key, which puts keys through the same escaping. The texts must
    // differ from one another, since both a Python dict and parse_json keep a single value per
    // key.
    for (const std::string& text : AWKWARD_TEXTS) as_keys.emplace_back(text, JsonArray{text});
    // The numbers straddle the points where the notation changes: 1e15 is written out in digits
    // but 1e16 as 1e+16, and 1e-4 as 0.0001 but 1e-5 as 1e-05.
    return JsonObject{
        {"texts", std::move(texts)},
        {"as_keys", std::move(as_keys)},
        {"empty_array", JsonArray{}},
        {"empty_object", JsonObject{}},
        {"nested", JsonArray{JsonArray{}, JsonObject{}, JsonArray{JsonArray{}},
                             JsonObject{{"a", JsonObject{{"b", JsonArray{}}}}}}},
        {"literals", JsonArray{true, false, nullptr}},
        {"numbers", JsonArray{0.0, 7.0, -12.0, 1e15, 0.5, -2.25, 0.1, 1e-4, 1e-5, 123.456, 1e16, 1.5e300, 5e-324}},
    };
}

std::string hex_bytes(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : text) {
        // The cast matters where char is signed: byte 0xE9 would be -23, and shifting it by 4
        // gives -2, an index before the table.
        hex.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        hex.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
    }
    return hex;
}

// The document as a Python expression. Strings travel as hex bytes and non-integral
// numbers as exact hex floats, so nothing here depends on our own escaping.
std::string python_expression(const JsonValue& value) {
    if (value.is_null()) return "None";
    if (value.is_bool()) return value.as_bool() ? "True" : "False";
    if (value.is_number()) {
        const double number = value.as_number();
        // Passed as a Python int so that json.dumps writes 7 and not 7.0, as the writer does. From
        // 1e16 upwards a float already prints without ".0", and the bound also keeps the cast
        // within long long.
        if (number == std::trunc(number) && std::fabs(number) < 1e16) {
            return std::to_string(static_cast<long long>(number));
        }
        char hex[64];
        // %a loses no bits: 0.5 becomes 0x1p-1, which fromhex reads back exactly.
        std::snprintf(hex, sizeof hex, "float.fromhex('%a')", number);
        return hex;
    }
    if (value.is_string()) return "bytes.fromhex('" + hex_bytes(value.as_string()) + "').decode('utf-8')";
    std::string out;
    if (value.is_array()) {
        out = "[";
        // Python allows the comma left after the last element, and an empty array gets none.
        for (const JsonValue& element : value.as_array()) out += python_expression(element) + ",";
        return out + "]";
    }
    out = "{";
    for (const auto& [key, member] : value.as_object()) {
        // Wrapping the key in a JsonValue sends it through the same hex form as any other string.
        out += python_expression(JsonValue(key)) + ":" + python_expression(member) + ",";
    }
    return out + "}";
}

#ifndef _WIN32
std::string python_dumps(const JsonValue& value) {
    TempDir temp;
    const Path script = temp / "dump.py";
    // Run from a file, the expression never passes through the shell's quoting. sys.stdout.write
    // adds no final newline, where print would.
    write_file(script,
               "import json, sys\nsys.stdout.write(json.dumps(" + python_expression(value) + ", indent=2))\n");
    const std::string command = "python3 '" + script.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot start python3");
    std::string output;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // popen succeeds even if the shell finds no python3, so failure shows up only in this exit
    // status, read once the output has ended.
    if (pclose(pipe) != 0) throw std::runtime_error("python3 failed: " + command);
    return output;
}
#endif

// Turns every newline into line_end. In formatted JSON a newline inside a string is escaped, so
// the raw ones are all line ends. Text that already has \r\n would come out with a doubled \r.
std::string with_line_end(std::string text, std::string_view line_end) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += line_end;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

TEST(JsonWriter, MatchesPythonJsonDumps) {
    const JsonValue document = oracle_document();
#ifndef _WIN32
    const std::string python = python_dumps(document);
    // Comes before the comparisons, so a regenerating run checks the file it has just written.
    if (std::getenv("VELLMORN_WRITE_FIXTURES") != nullptr) write_file(ORACLE_FIXTURE, python);
    EXPECT_EQ(python, format_json(document));
    EXPECT_EQ(python, read_file(ORACLE_FIXTURE)) << "fixtures/writer_oracle.json is out of date";
#endif
    // This part runs on every platform and needs no python3.
    const std::string expected = read_file(ORACLE_FIXTURE);
    EXPECT_EQ(expected, format_json(document));
    EXPECT_EQ(with_line_end(expected, "\r\n"), format_json(document, "\r\n"));
}

TEST(JsonWriter, ManifestFileMatchesPythonWithPlatformLineEnds) {
    TempDir temp;
    write_manifest(temp.path(), oracle_document());
    const std::string written = read_file(temp / "backup_manifest.json");
    // The file is compared whole, so it must also end right after the last brace, as python3's
    // output does.
    EXPECT_EQ(with_line_end(read_file(ORACLE_FIXTURE), MANIFEST_LINE_END), written);
}

// Belongs to the JsonReader suite, so the filter JsonWriter.* does not run it. Line ends between
// tokens are plain whitespace, which is why both forms must give an equal document.
TEST(JsonReader, ReadsWhatPythonAndTheWriterWrote) {
    const JsonValue document = oracle_document();
    const std::string python = read_file(ORACLE_FIXTURE);
    EXPECT_EQ(document, parse_json(python));
    EXPECT_EQ(document, parse_json(with_line_end(python, "\r\n")));
    EXPECT_EQ(document, parse_json(format_json(document)));
    EXPECT_EQ(document, parse_json(format_json(document, "\r\n")));
}

// Names that are not valid Unicode have no Python counterpart under json.dumps; their
// escapes are checked directly.
TEST(JsonWriter, EscapesLoneSurrogatesOneByOne) {
    struct Case {
        std::string text;
        const char* written;
    };
    const Case cases[] = {
        {bytes_to_text("caf\xe9"), R"("caf\udce9")"},
        {bytes_to_text("\xff\xfe"), R"("\udcff\udcfe")"},
        {utf16_to_text(std::wstring{wchar_t(0xD800)}), R"("\ud800")"},
        {utf16_to_text(std::wstring{L'x', wchar_t(0xDBFF), L'y'}), R"("x\udbffy")"},
        {utf16_to_text(std::wstring{wchar_t(0xDFFF), wchar_t(0xD83D)}), R"("\udfff\ud83d")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.written, format_json(c.text));
        EXPECT_EQ(JsonValue(c.text), parse_json(c.written)) << c.written;
    }
    // A stray byte that reached a text unconverted is written the way its text form
    // would have been.
    EXPECT_EQ(R"("a\udcffb\udced\udca0")", format_json(std::string("a\xff" "b\xed\xa0")));
    EXPECT_EQ("caf\xe9", text_to_bytes(parse_json(R"("caf\udce9")").as_string()));
}

TEST(JsonWriter, WritesNumbersAsPythonWould) {
    // Negative zero is written as 0 and loses its sign, which the read-back below cannot notice
    // because -0.0 == 0.0. The value 4503599627370495.5 is 2^52 - 0.5 and needs all 17 digits to
    // read back the same.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},        {-0.0, "0"},        {42.0, "42"},     {-7.0, "-7"},         {1e15, "1000000000000000"},
        {1e16, "1e+16"},   {0.5, "0.5"},       {0.1, "0.1"},     {1e-4, "0.0001"},     {1.5e-5, "1.5e-05"},
        {-2.25, "-2.25"},  {1e300, "1e+300"},  {123.456, "123.456"}, {4503599627370495.5, "4503599627370495.5"},
    };
    for (const auto& [number, written] : cases) {
        EXPECT_EQ(written, format_json(number));
        EXPECT_EQ(number, parse_json(written).as_number()) << written;
    }
    // JSON has no spelling for these. json.dumps would by default write Infinity and NaN, which
    // parse_json rejects, so the writer throws instead.
    EXPECT_THROW(format_json(std::numeric_limits<double>::infinity()), JsonError);
    EXPECT_THROW(format_json(std::nan("")), JsonError);
}

TEST(JsonWriter, ScalarsAndEmptyContainersStandAlone) {
    EXPECT_EQ("[]", format_json(JsonArray{}));
    EXPECT_EQ("{}", format_json(JsonObject{}));
    EXPECT_EQ("null", format_json(JsonValue()));
    EXPECT_EQ("true", format_json(true));
    EXPECT_EQ("\"a\"", format_json("a"));
    // Each level indents by two more spaces, and an empty array stays on one line even inside a
    // filled one.
    EXPECT_EQ("{\r\n  \"k\": [\r\n    [],\r\n    1\r\n  ]\r\n}",
              format_json(JsonObject{{"k", JsonArray{JsonArray{}, 1.0}}}, "\r\n"));
}

}  // namespace
}  // namespace vellmorn
