#include "backupset/manifest.h"

#include "backupset/json_reader.h"
#include "backupset/json_writer.h"
#include "env/errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "support/unprivileged.h"

#include <sys/resource.h>

#include <csignal>
#endif

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

const LocalTime MARCH_7{.year = 2025, .month = 3, .day = 7, .hour = 14, .minute = 5, .second = 9};

ProfileManifest jose_manifest() {
    return ProfileManifest{
        .profile_scope = ProfileScope::current,
        .created = MARCH_7,
        .source_profiles = {{.profile_name = "Jos\xc3\xa9",
                             .profile_path = "C:\\Users\\Jos\xc3\xa9",
                             .included_profile_folders = {"Desktop", "Documents"},
                             .included_loose_files = {},
                             .data_folder = std::nullopt}},
        .locked_files = {},
    };
}

std::vector<std::string> keys(const JsonValue& object) {
    std::vector<std::string> names;
    for (const auto& member : object.as_object()) names.push_back(member.first);
    return names;
}

std::vector<std::string> texts(const JsonValue& array) {
    std::vector<std::string> out;
    for (const JsonValue& element : array.as_array()) out.push_back(element.as_string());
    return out;
}

std::vector<std::string> entries(const Path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(path_name(entry.path()));
    return names;
}

TEST(ManifestJson, ProfileManifestHasTheFixedForm) {
    const char* expected = R"({
  "app_name": "Vellmorn",
  "version": "6.1",
  "backup_type": "profile",
  "profile_scope": "current",
  "created": "2025-03-07T14:05:09",
  "source_profiles": [
    {
      "profile_name": "Jos\u00e9",
      "profile_path": "C:\\Users\\Jos\u00e9",
      "included_profile_folders": [
        "Desktop",
        "Documents"
      ],
      "included_loose_files": []
    }
  ],
  "chrome_included": false,
  "locked_files": []
})";
    EXPECT_EQ(expected, format_json(manifest_json(jose_manifest())));
}

TEST(ManifestJson, ChromeManifestListsTheExclusionsSorted) {
    LocalTime created = MARCH_7;
    created.microsecond = 42;
    const JsonValue manifest =
        manifest_json(ChromeManifest{.created = created,
                                     .user_profile = "/home/ann",
                                     .locked_files = {"b", "a"},
                                     .chrome_excluded_dir_names = {"hyphen-data", "Cache", "Code Cache"},
                                     .chrome_excluded_file_names = {"lockfile", "LOCK"},
                                     .chrome_excluded_file_extensions = {".tmp", ".log"}});
    EXPECT_EQ((std::vector<std::string>{"app_name", "version", "backup_type", "created", "user_profile",
                                        "chrome_included", "locked_files", "chrome_excluded_dir_names",
                                        "chrome_excluded_file_names", "chrome_excluded_file_extensions"}),
              keys(manifest));
    EXPECT_EQ("chrome_only", manifest.find("backup_type")->as_string());
    EXPECT_EQ("2025-03-07T14:05:09.000042", manifest.find("created")->as_string());
    EXPECT_EQ("/home/ann", manifest.find("user_profile")->as_string());
    EXPECT_EQ(JsonValue(true), *manifest.find("chrome_included"));
    // Failed files keep the order in which they failed; the exclusions are sorted by code point.
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), texts(*manifest.find("locked_files")));
    EXPECT_EQ((std::vector<std::string>{"Cache", "Code Cache", "hyphen-data"}),
              texts(*manifest.find("chrome_excluded_dir_names")));
    EXPECT_EQ((std::vector<std::string>{"LOCK", "lockfile"}), texts(*manifest.find("chrome_excluded_file_names")));
    EXPECT_EQ((std::vector<std::string>{".log", ".tmp"}), texts(*manifest.find("chrome_excluded_file_extensions")));
}

TEST(ManifestFile, WrittenManifestReadsBackEqual) {
    TempDir temp;
    ProfileManifest profile = jose_manifest();
    profile.profile_scope = ProfileScope::all;
    profile.source_profiles.push_back({"John Smith", "/home/John Smith", {}, {"notes.txt", "a\"b"}, "John_Smith_2"});
    profile.locked_files = {"C:\\Users\\Jos\xc3\xa9\\Documents\\locked.docx"};
    const JsonValue manifest = manifest_json(profile);
    write_manifest(temp.path(), manifest);

    const std::string bytes = read_file(temp / "backup_manifest.json");
    EXPECT_EQ(format_json(manifest, MANIFEST_LINE_END), bytes);
    EXPECT_NE(std::string::npos, bytes.find(R"("profile_name": "Jos\u00e9")"));
    EXPECT_NE('\n', bytes.back());
    if (MANIFEST_LINE_END == "\r\n") {
        EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
    } else {
        EXPECT_EQ(std::string::npos, bytes.find('\r'));
    }
    const JsonValue read = read_manifest(temp.path());
    EXPECT_EQ(manifest, read);
    const JsonValue& jose = read.find("source_profiles")->as_array().at(0);
    EXPECT_EQ("Jos\xc3\xa9", manifest_text(jose, "profile_name", "UnknownProfile"));
    EXPECT_EQ("C:\\Users\\Jos\xc3\xa9", manifest_text(jose, "profile_path", ""));
    // A data folder of its own is named last, after the members every reader knows.
    const JsonValue& john = read.find("source_profiles")->as_array().at(1);
    EXPECT_EQ((std::vector<std::string>{"profile_name", "profile_path", "included_profile_folders",
                                        "included_loose_files", "data_folder"}),
              keys(john));
    EXPECT_EQ("John_Smith_2", manifest_text(john, "data_folder", ""));
    EXPECT_EQ(4u, keys(jose).size());
    // Nothing but the manifest is left in the folder.
    EXPECT_EQ(std::vector<std::string>{"backup_manifest.json"}, entries(temp.path()));
}

TEST(ManifestFile, ALaterWriteReplacesTheManifest) {
    TempDir temp;
    write_manifest(temp.path(), manifest_json(jose_manifest()));
    const JsonValue chrome = manifest_json(ChromeManifest{.created = MARCH_7,
                                                          .user_profile = "x",
                                                          .locked_files = {},
                                                          .chrome_excluded_dir_names = {"Cache"},
                                                          .chrome_excluded_file_names = {"LOCK"},
                                                          .chrome_excluded_file_extensions = {".tmp"}});
    write_manifest(temp.path(), chrome);
    EXPECT_EQ(chrome, read_manifest(temp.path()));
    EXPECT_EQ(std::vector<std::string>{"backup_manifest.json"}, entries(temp.path()));
}

TEST(ManifestFile, AFailedWriteLeavesNoManifest) {
    TempDir temp;
    const JsonValue manifest = manifest_json(jose_manifest());
    // No folder to write into: a file stands where it should be, or nothing does.
    write_file(temp / "file", "x");
    EXPECT_THROW(write_manifest(temp / "file", manifest), OsError);
    EXPECT_THROW(write_manifest(temp / "missing", manifest), OsError);
    EXPECT_FALSE(fs::exists(temp / "missing"));
    // The rename cannot put the manifest in place: a folder holds its name.
    write_file(temp / "set/backup_manifest.json/keep", "x");
    try {
        write_manifest(temp / "set", manifest);
        ADD_FAILURE() << "no failure";
    } catch (const OsError& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find("Could not write the backup manifest"));
    }
    EXPECT_EQ(std::vector<std::string>{"backup_manifest.json"}, entries(temp / "set"));
    EXPECT_TRUE(fs::is_directory(temp / "set/backup_manifest.json"));
}

#ifndef _WIN32
// A disk that fills up part-way through the write, made real with a file size limit
// (which root is held to as well).
TEST(ManifestFile, AWriteThatFailsPartWayLeavesNothing) {
    TempDir temp;
    const Path set = temp / "set";
    fs::create_directories(set);
    fs::permissions(set, fs::perms::all);
    ProfileManifest big = jose_manifest();
    big.locked_files.assign(2000, "a locked file with a long enough name");
    const JsonValue manifest = manifest_json(big);
    const int status = testing::run_unprivileged([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        try {
            write_manifest(set, manifest);
        } catch (const OsError&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(0, status);
    EXPECT_TRUE(entries(set).empty());
}
#endif

TEST(ManifestFile, UnreadableManifestsFailWithOneMessage) {
    const std::string valid = format_json(manifest_json(jose_manifest()));
    const std::string cases[] = {
        "",
        "   ",
        valid.substr(0, valid.size() / 2),
        valid.substr(0, valid.size() - 1),
        "not json",
        "\xEF\xBB\xBF" + valid,
        "[]",
        "[" + valid + "]",
        "\"backup\"",
        "null",
        "42",
        "{\"profile_name\": \"Jos\xe9\"}",
    };
    for (const std::string& text : cases) {
        TempDir temp;
        write_file(temp / "backup_manifest.json", text);
        try {
            read_manifest(temp.path());
            ADD_FAILURE() << "read: " << text;
        } catch (const ManifestError& error) {
            EXPECT_STREQ("Could not read backup manifest.", error.what());
        }
    }
    TempDir temp;
    EXPECT_THROW(read_manifest(temp.path()), ManifestError);
    fs::create_directory(temp / "backup_manifest.json");
    EXPECT_THROW(read_manifest(temp.path()), ManifestError);
}

TEST(ManifestFile, ReadsEitherLineEnding) {
    TempDir temp;
    write_file(temp / "backup_manifest.json", "{\r\n  \"backup_type\": \"profile\",\n  \"x\": []\r\n}");
    EXPECT_EQ((JsonValue(JsonObject{{"backup_type", "profile"}, {"x", JsonArray{}}})), read_manifest(temp.path()));
}

TEST(ManifestText, AbsentTakesTheDefaultOtherTypesFail) {
    const JsonValue record = parse_json(R"({"profile_name": "Ann", "profile_path": null, "n": 1,
                                           "a": [], "o": {}, "b": false, "e": ""})");
    EXPECT_EQ("Ann", manifest_text(record, "profile_name", "UnknownProfile"));
    EXPECT_EQ("UnknownProfile", manifest_text(record, "missing", "UnknownProfile"));
    EXPECT_EQ("", manifest_text(record, "e", "fallback"));
    try {
        manifest_text(record, "profile_path", "");
        ADD_FAILURE() << "null took the default";
    } catch (const ManifestFieldError& error) {
        EXPECT_STREQ("The backup manifest's \"profile_path\" is not a text.", error.what());
    }
    for (const char* key : {"n", "a", "o", "b"}) {
        EXPECT_THROW(manifest_text(record, key, ""), ManifestFieldError) << key;
    }
}

}  // namespace
}  // namespace vellmorn
