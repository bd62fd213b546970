/*
 * Checks the text rules that paths and names go through, from cleaning up separators to converting
 * undecodable names without loss. Normalisation takes its style as an argument, so both styles are
 * tried on each platform, while tests that go through native paths choose their expectations by
 * NATIVE_PATH_STYLE or _WIN32. The cases are mostly tables of input and expected result, and a
 * failing row usually prints its input.
 */
#include "env/path.h"
#include "env/path_text.h"
#include "env/text.h"

#include <gtest/gtest.h>

namespace vellmorn {
namespace {

// One input with the result expected under each style.
struct NormalCase {
    const char* text;
    const char* posix;
    const char* windows;
};

// Under the posix style a backslash is an ordinary character, so "C:\Users\\Bob\.\Docs\" stays
// untouched; under the windows style both slashes separate. ".." is kept in both, a lone root
// keeps its separator, and the two backslashes that begin a share are not merged into one.
TEST(PathText, NormalisesBothStyles) {
    const NormalCase cases[] = {
        {"", "", ""},
        {".", "", ""},
        {"./", "", ""},
        {"a//b", "a/b", "a\\b"},
        {"a/./b/", "a/b", "a\\b"},
        {"a/../b", "a/../b", "a\\..\\b"},
        {"/home//Alice/", "/home/Alice", "\\home\\Alice"},
        {"/", "/", "\\"},
        {"C:/Users/", "C:/Users", "C:\\Users"},
        {"C:\\Users\\\\Bob\\.\\Docs\\", "C:\\Users\\\\Bob\\.\\Docs\\", "C:\\Users\\Bob\\Docs"},
        {"C:", "C:", "C:"},
        {"C:foo/bar", "C:foo/bar", "C:foo\\bar"},
        {"\\\\server\\share\\dir\\", "\\\\server\\share\\dir\\", "\\\\server\\share\\dir"},
        {"MiXeD/Case", "MiXeD/Case", "MiXeD\\Case"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.posix, normalize_path_text(c.text, PathStyle::posix)) << c.text;
        EXPECT_EQ(c.windows, normalize_path_text(c.text, PathStyle::windows)) << c.text;
    }
}

// A walk's path goes down name by name and back up to exactly the top it began at,
// whether the top ends in a separator or not, and never above it.
TEST(WalkPathText, GoesDownAndBackToTheTop) {
#ifdef _WIN32
    const char* tops[] = {"C:\\", "C:\\Users", "C:\\Users\\", "\\\\server\\share"};
#else
    const char* tops[] = {"/", "/home", "/home/", "home"};
#endif
    for (const char* top_text : tops) {
        const Path top(top_text);
        PathText text(top);
        // A top such as "/" already ends in a separator, so the first push must give "/a" and not
        // "//a".
        text.push(Path("a"));
        text.push(Path("b"));
        EXPECT_EQ((top / "a" / "b").native(), text.path().native()) << top_text;
        EXPECT_EQ(Path("b"), text.name()) << top_text;
        text.pop();
        EXPECT_EQ((top / "a").native(), text.path().native()) << top_text;
        EXPECT_EQ(Path("a"), text.name()) << top_text;
        text.pop();
        // The walk is already back at the top, so this extra pop has nothing to remove and must
        // leave the top's text whole.
        text.pop();
        EXPECT_EQ(top.native(), text.path().native()) << top_text;
        EXPECT_EQ(top.native(), text.as_top().path().native()) << top_text;
    }
}

TEST(PathText, RoundTripsThroughNativePaths) {
    EXPECT_EQ("", path_text(path_from_text("")));
    EXPECT_EQ("", path_text(path_from_text("./")));
    // "." normalises to empty text, so joining a name to it gives plain "a", the same as the name
    // alone.
    EXPECT_EQ(path_text(path_from_text("a")), path_text(path_from_text(".") / "a"));
    EXPECT_EQ("Jos\xc3\xa9", path_name(path_from_text("x/Jos\xc3\xa9/")));
    if (NATIVE_PATH_STYLE == PathStyle::windows) {
        EXPECT_EQ("C:\\Users\\Bob", path_text(path_from_text("C:/Users//Bob/")));
        EXPECT_EQ("Bob", path_name(path_from_text("C:/Users/Bob")));
    } else {
        EXPECT_EQ("/tmp/x", path_text(path_from_text("/tmp//x/.")));
        EXPECT_EQ("x", path_name(Path("/tmp/x")));
    }
}

TEST(Text, UndecodableBytesBecomeLoneSurrogatesAndBack) {
    // The byte E9 is followed by "-", so it starts no valid sequence and becomes U+DCE9, encoded
    // as ED B3 A9. The closing C3 A9 is a valid character and passes unchanged.
    const std::string bytes = "caf\xe9-\xff-ok-\xc3\xa9";
    const std::string text = bytes_to_text(bytes);
    // Each bad byte b is U+DC00+b in generalised UTF-8; valid UTF-8 stays.
    EXPECT_EQ("caf\xed\xb3\xa9-\xed\xb3\xbf-ok-\xc3\xa9", text);
    EXPECT_EQ(bytes, text_to_bytes(text));
    // An encoded surrogate in a name is not valid UTF-8 and is escaped byte by byte.
    EXPECT_EQ(std::string("\xed\xa0\x80"), text_to_bytes(bytes_to_text("\xed\xa0\x80")));
}

TEST(Text, Utf16WithUnpairedSurrogatesRoundTrips) {
    // The third name is a proper surrogate pair, spelled as two units so that it is the same where
    // wchar_t is wider than 16 bits. The last two hold a high and a low surrogate without a
    // partner.
    const std::wstring names[] = {L"plain", L"Jos\u00e9", std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDE00)},
                                  std::wstring{L'x', wchar_t(0xD800), L'y'}, std::wstring{wchar_t(0xDC01)}};
    for (const auto& name : names) EXPECT_EQ(name, text_to_utf16(utf16_to_text(name)));
    // The pair D83D DE00 is U+1F600 and must come out as one four-byte character, not as two
    // surrogates encoded separately.
    EXPECT_EQ("a\xf0\x9f\x98\x80", utf16_to_text(names[2]));
}

TEST(Text, LowerCasesWithoutLocale) {
    EXPECT_EQ("alice", lower_text("ALICE"));
    EXPECT_EQ("\xc3\xa9mile", lower_text("\xc3\x89mile"));
    EXPECT_EQ("zed", lower_text("Zed"));
}

// A drive path gets "\\?\" in front, while a share's two leading backslashes give way to
// "\\?\UNC\". Paths that already have such a prefix, or the device prefix "\\.\", stay as they
// are. So do relative ones, because Windows does not resolve an extended path against the current
// folder.
TEST(PathText, ExtendedLengthFormOfFullWindowsPaths) {
    const struct {
        const wchar_t* full;
        const wchar_t* extended;
    } cases[] = {
        {L"C:\\Users\\alice\\Documents", L"\\\\?\\C:\\Users\\alice\\Documents"},
        {L"d:\\", L"\\\\?\\d:\\"},
        {L"\\\\server\\share\\folder", L"\\\\?\\UNC\\server\\share\\folder"},
        {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
        {L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share"},
        {L"\\\\.\\pipe\\name", L"\\\\.\\pipe\\name"},
        {L"relative\\name", L"relative\\name"},
        {L"C:drive-relative", L"C:drive-relative"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::wstring(c.extended), extended_length_form(c.full));
}

// Names are compared whole, a folder counts as inside itself, and a ".." on either side makes the
// answer no. Case is ignored only under the windows style.
TEST(PathText, WhetherAPlaceLiesInsideAFolder) {
    const bool windows = NATIVE_PATH_STYLE == PathStyle::windows;
    const struct {
        const char* place;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/home/ann/Documents", "/home/ann", true},
        {"/home/ann", "/home/ann", true},
        {"/home/ann/", "/home/ann//", true},
        {"/home/anna/Documents", "/home/ann", false},  // a name that only begins alike
        {"/home", "/home/ann", false},
        {"/home/ann/../bob", "/home/ann", false},  // ".." may lead anywhere
        {"/home/ann/Docs", "/home/ann/..", false},
        {"/home/ANN/Documents", "/home/ann", windows},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(lies_inside(path_from_text(test.place), path_from_text(test.folder)), test.inside)
            << test.place << " in " << test.folder;
    }
}

// On Windows "/home/ann" lacks a drive and "C:Documents" depends on that drive's current folder,
// so neither is full there.
TEST(PathText, FullPathsNameOnePlaceWhateverTheCurrentFolder) {
    const bool windows = NATIVE_PATH_STYLE == PathStyle::windows;
    const struct {
        const char* text;
        bool full;
    } cases[] = {
        {"/home/ann", !windows}, {"C:\\Users\\ann", windows}, {"\\\\server\\share\\Docs", windows},
        {"Documents", false},    {"C:Documents", false},         {"", false},
    };
    for (const auto& test : cases) EXPECT_EQ(is_full_path(path_from_text(test.text)), test.full) << test.text;
}

}  // namespace
}  // namespace vellmorn
