#include "copy/partial_file.h"
#include "copy/rules.h"

#include <gtest/gtest.h>

namespace vellmorn {
namespace {

struct NameCase {
    const char* name;
    bool general;  // skipped in mode general
    bool chrome;   // skipped in mode chrome
};

TEST(Rules, FileNamesPerMode) {
    const NameCase cases[] = {
        // The profile's own files; letter case is covered by ProfileNamesIgnoreCaseOnWindows.
        {"Thumbs.db", true, false},
        {"desktop.ini", true, false},
        {"NTUSER.DAT", true, false},
        {"ntuser.dat", true, false},
        {"ntuser.ini", true, false},
        {"NTUSER.DAT.LOG1", true, false},
        {"ntuser.dat.log2", true, false},
        // Chrome's lock files, exact names.
        {"LOCK", false, true},
        {"lock", false, false},
        {"lockfile", false, true},
        {"SingletonLock", false, true},
        {"SingletonCookie", false, true},
        {"SingletonSocket", false, true},
        {"Singleton", false, false},
        // Extensions, lower-cased, from the last dot unless it starts the name.
        {"debug.LOG", false, true},
        {"chrome_debug.log", false, true},
        {"a.log", false, true},
        {"1.LOG", false, true},
        {"x.tmp", false, true},
        {"y.temp", false, true},
        {"Z.TmP", false, true},
        {"..log", false, true},
        {".hidden.tmp", false, true},
        {".log", false, false},
        {".tmp", false, false},
        {"LOG", false, false},
        {"LOG.old", false, false},
        {"a.log.old", false, false},
        {"x.logs", false, false},
        {"file.", false, false},
        // LevelDB write-ahead logs hold data and are kept.
        {"000003.log", false, false},
        {"123456.log", false, false},
        {"0.log", false, false},
        {"000003.LOG", false, true},
        {"12a.log", false, true},
        {"-1.log", false, true},
        {"\xef\xbc\x91\xef\xbc\x92.log", false, true},  // full-width digits are not ASCII digits
        {"CURRENT", false, false},
        {"MANIFEST-000001", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.general, should_skip_file_name(c.name, CopyMode::general)) << c.name;
        EXPECT_EQ(c.chrome, should_skip_file_name(c.name, CopyMode::chrome)) << c.name;
        const Path path = path_from_text(std::string("Some Folder/") + c.name);
        EXPECT_EQ(c.general, should_skip_general_file(path)) << c.name;
        EXPECT_EQ(c.chrome, should_skip_chrome_file(path)) << c.name;
    }
}

TEST(Rules, FolderNamesPerMode) {
    const NameCase cases[] = {
        {"OneDrive", true, false},
        {"AppData", true, false},
        {"OneDrive - Contoso", false, false},
        {"Cache", false, true},
        {"cache", false, false},
        {"Code Cache", false, true},
        {"GPUCache", false, true},
        {"BrowserMetrics", false, true},
        {"hyphen-data", false, true},
        {"Hyphen-data", false, false},
        {"Default", false, false},
        {"Local Storage", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.general, should_skip_dir_name(c.name, CopyMode::general)) << c.name;
        EXPECT_EQ(c.chrome, should_skip_dir_name(c.name, CopyMode::chrome)) << c.name;
        const Path path = path_from_text(std::string("Top/") + c.name);
        EXPECT_EQ(c.general, should_skip_general_dir(path)) << c.name;
        EXPECT_EQ(c.chrome, should_skip_chrome_dir(path)) << c.name;
    }
}

// Windows names are case-insensitive and Windows keeps the hive's logs as "ntuser.dat.LOG1"
// and its transaction files as "NTUSER.DAT{guid}...", all held open: there they are
// skipped in any case. POSIX names keep exact matching.
TEST(Rules, ProfileNamesIgnoreCaseOnWindows) {
    struct Case {
        const char* name;
        bool posix;
        bool windows;
    };
    const Case files[] = {
        {"thumbs.db", false, true},
        {"Desktop.ini", false, true},
        {"DESKTOP.INI", false, true},
        {"Ntuser.dat", false, true},
        {"ntuser.dat.LOG1", false, true},
        {"NTUSER.DAT.log2", false, true},
        {"NTUSER.DAT{53b39e88-18c4-11ea-a811-000d3aa4692b}.TM.blf", false, true},
        {"NTUSER.DAT{53b39e88-18c4-11ea-a811-000d3aa4692b}.TMContainer00000000000000000001.regtrans-ms", false,
         true},
        {"ntuser.dat{x}", false, true},
        {"NTUSER.DAT{", false, true},
        {"NTUSER.DATA", false, false},
        {"NTUSER.DAT.LOG3", false, false},
        {"old NTUSER.DAT{1}.blf", false, false},
        {"Thumbs.db.bak", false, false},
    };
    const bool windows = NATIVE_PATH_STYLE == PathStyle::windows;
    for (const auto& c : files) {
        EXPECT_EQ(windows ? c.windows : c.posix, should_skip_file_name(c.name, CopyMode::general)) << c.name;
        EXPECT_FALSE(should_skip_file_name(c.name, CopyMode::chrome)) << c.name;
    }
    const Case folders[] = {
        {"appdata", false, true},
        {"ONEDRIVE", false, true},
        {"AppData2", false, false},
    };
    for (const auto& c : folders) {
        EXPECT_EQ(windows ? c.windows : c.posix, should_skip_dir_name(c.name, CopyMode::general)) << c.name;
    }
}

// The copy's own temporary files are skipped in every mode, and only those: a user's file
// that only looks like one (its tag unsealed) is data like any other.
TEST(Rules, LeftoverTemporaryFilesAreNeverData) {
    const std::string made = native_name_text(partial_file_name(path_from_text("notes.txt")));
    const std::string tag = made.substr(made.rfind('-') + 1);
    std::string broken_seal = made;
    broken_seal.back() = broken_seal.back() == 'a' ? 'b' : 'a';
    // The tag in capitals (the same name only if it holds no letter).
    std::string upper = made;
    for (std::size_t i = upper.size() - tag.size(); i < upper.size(); ++i) {
        if (upper[i] >= 'a' && upper[i] <= 'z') upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
    }
    const std::pair<std::string, bool> cases[] = {
        {made, true},
        {native_name_text(partial_file_name(path_from_text("x"))), true},
        {".plan.vellmorn-partial-abc123", false},
        {".notes.txt.vellmorn-partial-" + tag.substr(0, 6) + "abcdef", false},
        {broken_seal, false},
        {upper, upper == made},
        {made.substr(1), false},
        {"..vellmorn-partial-" + tag, false},
        {".vellmorn-partial-" + tag, false},
        {made + ".txt", false},
    };
    for (const auto& [name, skipped] : cases) {
        EXPECT_EQ(skipped, should_skip_file_name(name, CopyMode::general)) << name;
        EXPECT_EQ(skipped, should_skip_file_name(name, CopyMode::chrome)) << name;
    }
}

TEST(Rules, OnlyTheLastComponentCounts) {
    EXPECT_FALSE(should_skip_chrome_file(path_from_text("Cache/data_0")));
    EXPECT_FALSE(should_skip_general_file(path_from_text("desktop.ini/notes.txt")));
    EXPECT_FALSE(should_skip_general_dir(path_from_text("AppData/Roaming")));
    EXPECT_FALSE(should_skip_chrome_dir(path_from_text("Code Cache/js")));
    EXPECT_TRUE(should_skip_chrome_file(path_from_text("logs.tmp/x.log")));
    EXPECT_TRUE(should_skip_general_dir(path_from_text("a/b/OneDrive/")));
}

}  // namespace
}  // namespace vellmorn
