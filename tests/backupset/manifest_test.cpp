/*
 * Checks the JSON manifest of a backup set from both ends: the text built by manifest_json and
 * format_json, the file left by write_manifest, and what read_manifest and parse_manifest make of
 * good and bad input. Sample data mostly starts in jose_manifest, becomes a JsonValue, goes to
 * disk and comes back through the reader. The reader hands out ManifestField objects that hold a
 * value beside an error text; checked() throws ManifestFieldError for a field in error, so the
 * reader tests compare the value and the result of failure() side by side. Tests that touch the
 * disk work in a TempDir of their own.
 */
#include "backupset/manifest.h"

#include "backupset/json_reader.h"
#include "backupset/json_writer.h"
#include "backupset/manifest_reader.h"
#include "env/errors.h"
#include "env/profile_folders.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// The microsecond is left out and so is zero, which is why the created texts made from this time
// end at the seconds, as in 2025-03-07T14:05:09.
const LocalTime MARCH_7{.year = 2025, .month = 3, .day = 7, .hour = 14, .minute = 5, .second = 9};

// The smallest useful profile manifest. The name and path hold an e with an acute accent as the
// two UTF-8 bytes C3 A9, so the tests can follow it from bytes to a JSON escape and back. With
// data_folder empty and no folder paths given, neither member appears in the JSON.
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

// The names come out in the order in which as_object() yields them, so comparing the result with a
// list checks the order of the members as well as their presence.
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

// Lists one level only, not what lies in subfolders. The order of a directory_iterator is
// unspecified, so a direct comparison with a list is sound for at most one name, as in the tests
// here; sort first if a test ever expects more.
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
    // A value that needs padding: 42 microseconds must come out as the six digits .000042, since
    // .42 would mean 420000.
    created.microsecond = 42;
    const JsonValue manifest =
        manifest_json(ChromeManifest{.created = created,
                                     .user_profile = "/home/ann",
                                     .locked_files = {"b", "a"},
                                     .chrome_excluded_dir_names = {"hyphen-data", "Cache", "Code Cache"},
                                     .chrome_excluded_file_names = {"lockfile", "LOCK"},
                                     .chrome_excluded_file_extensions = {".tmp", ".log"}});
    // Besides the order, this pins which members a Chrome manifest has: profile_scope and
    // source_profiles belong to the profile kind and must not appear.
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
    // By code point capitals come before small letters, so C (0x43) precedes h (0x68); between the
    // two names starting with C, the a of Cache decides against the o of Code.
    EXPECT_EQ((std::vector<std::string>{"Cache", "Code Cache", "hyphen-data"}),
              texts(*manifest.find("chrome_excluded_dir_names")));
    EXPECT_EQ((std::vector<std::string>{"LOCK", "lockfile"}), texts(*manifest.find("chrome_excluded_file_names")));
    EXPECT_EQ((std::vector<std::string>{".log", ".tmp"}), texts(*manifest.find("chrome_excluded_file_extensions")));
}

TEST(ManifestFile, WrittenManifestReadsBackEqual) {
    TempDir temp;
    ProfileManifest profile = jose_manifest();
    profile.profile_scope = ProfileScope::all;
    // The loose file a"b holds a quote that must be escaped on writing, and this is the one
    // profile with a data folder, so it shows where that member is placed.
    profile.source_profiles.push_back({"John Smith", "/home/John Smith", {}, {"notes.txt", "a\"b"}, "John_Smith_2"});
    // Both of its folders are listed with their paths, though only Documents lies outside the
    // profile: Pictures is written as well.
    profile.source_profiles.push_back({"ann", "C:\\Users\\ann", {"Documents", "Pictures"}, {}, std::nullopt,
                                       {{"Documents", "D:\\Docs"}, {"Pictures", "C:\\Users\\ann\\Pictures"}}});
    profile.locked_files = {"C:\\Users\\Jos\xc3\xa9\\Documents\\locked.docx"};
    const JsonValue manifest = manifest_json(profile);
    write_manifest(temp.path(), manifest);

    const std::string bytes = read_file(temp / "backup_manifest.json");
    // The file must be exactly the formatted text with the platform's line end, byte for byte. A
    // stream that translated line ends on its own would show up here as a difference.
    EXPECT_EQ(format_json(manifest, MANIFEST_LINE_END), bytes);
    EXPECT_NE(std::string::npos, bytes.find(R"("profile_name": "Jos\u00e9")"));
    EXPECT_NE('\n', bytes.back());
    // Looks at the first line break only: the first \n must be the second half of the first \r\n.
    // In a text starting with a brace, \r\n is found at 1 and \n at 2, so 2 equals 1 + 1; a bare
    // \n earlier on would break the equality.
    if (MANIFEST_LINE_END == "\r\n") {
        EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
    } else {
        EXPECT_EQ(std::string::npos, bytes.find('\r'));
    }
    const JsonValue json = parse_json(bytes);
    EXPECT_EQ(manifest, json);
    // A data folder of its own is named last, after the members every reader knows.
    const JsonValue& john = json.find("source_profiles")->as_array().at(1);
    EXPECT_EQ((std::vector<std::string>{"profile_name", "profile_path", "included_profile_folders",
                                        "included_loose_files", "data_folder"}),
              keys(john));
    // A profile without a data folder has just the four fixed members: the empty optional is left
    // out, not written as null.
    EXPECT_EQ(4u, keys(json.find("source_profiles")->as_array().at(0)).size());
    // Where the folders were taken from, when one was elsewhere, comes last too.
    EXPECT_EQ("profile_folder_paths", keys(json.find("source_profiles")->as_array().at(2)).back());
    const std::string eol(MANIFEST_LINE_END);
    // Pins the layout of the nested object, with members of a profile indented by six spaces and
    // the paths by eight. Four backslashes in the C++ literal are two in the file and one in the
    // path. The closing brace of the profile has no comma because this is the last entry of the
    // list.
    EXPECT_NE(std::string::npos, bytes.find("      \"included_loose_files\": []," + eol +
                                            "      \"profile_folder_paths\": {" + eol +
                                            "        \"Documents\": \"D:\\\\Docs\"," + eol +
                                            "        \"Pictures\": \"C:\\\\Users\\\\ann\\\\Pictures\"" + eol +
                                            "      }" + eol + "    }" + eol))
        << bytes;

    const ReadManifest read = read_manifest(temp.path());
    EXPECT_EQ("profile", read.backup_type.checked());
    EXPECT_EQ("2025-03-07T14:05:09", read.created.checked());
    EXPECT_EQ(ProfileScope::all, read.profile_scope.checked());
    // The reader leaves out what a set's folders tell better; of the included folders it
    // keeps the standard names, what the set must hold.
    std::vector<ProfileRecord> expected = profile.source_profiles;
    // Turns the records that were written into those the reader should give back. Without this the
    // comparison below would fail, for example on John Smith's notes.txt or on the path D:\Docs,
    // which are in the file but not in the records read.
    for (ProfileRecord& record : expected) {
        std::erase_if(record.included_profile_folders, [](const std::string& folder) {
            return std::find(PROFILE_FOLDERS.begin(), PROFILE_FOLDERS.end(), folder) == PROFILE_FOLDERS.end();
        });
        record.included_loose_files.clear();
        record.profile_folder_paths.clear();
    }
    std::vector<ProfileRecord> records;
    // Errors sit on two levels: the list has its own checked(), and so has each entry in it. An
    // error on either level throws and ends the test here.
    for (const ManifestField<ProfileRecord>& record : read.source_profiles.checked()) {
        records.push_back(record.checked());
    }
    EXPECT_EQ(expected, records);
    EXPECT_EQ("Jos\xc3\xa9", records.at(0).profile_name);
    EXPECT_EQ("C:\\Users\\Jos\xc3\xa9", records.at(0).profile_path);
    EXPECT_EQ(std::nullopt, records.at(0).data_folder);
    // The optional is compared with a text, so this fails both for another name and for no name at
    // all.
    EXPECT_EQ("John_Smith_2", records.at(1).data_folder);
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
    // The second manifest is of the other kind, so little of the first could stay unnoticed.
    // Parsing the whole file and comparing it with the new value shows that the content was
    // replaced, not merged or appended to.
    write_manifest(temp.path(), chrome);
    EXPECT_EQ(chrome, parse_json(read_file(temp / "backup_manifest.json")));
    EXPECT_EQ("chrome_only", read_manifest(temp.path()).backup_type.checked());
    EXPECT_EQ(std::vector<std::string>{"backup_manifest.json"}, entries(temp.path()));
}

TEST(ManifestFile, AFailedWriteLeavesNoManifest) {
    TempDir temp;
    const JsonValue manifest = manifest_json(jose_manifest());
    // No folder to write into: a file stands where it should be, or nothing does.
    write_file(temp / "file", "x");
    // The target must be an existing folder. Both failures must surface as OsError, and the check
    // after them shows that write_manifest does not create a missing folder itself.
    EXPECT_THROW(write_manifest(temp / "file", manifest), OsError);
    EXPECT_THROW(write_manifest(temp / "missing", manifest), OsError);
    EXPECT_FALSE(fs::exists(temp / "missing"));
    // The rename cannot put the manifest in place: a folder holds its name.
    write_file(temp / "set/backup_manifest.json/keep", "x");
    // Written as try and catch because EXPECT_THROW would check the type but not the message.
    // ADD_FAILURE records the failure and lets the test go on to the checks on the folder.
    try {
        write_manifest(temp / "set", manifest);
        ADD_FAILURE() << "no failure";
    } catch (const OsError& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find("Could not write the backup manifest"));
    }
    // The one name left is that of the folder standing in the way, so any helper file of the
    // failed write would show up as a second entry.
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
    // Open to everyone, so that code running under an account other than the owner's can still
    // create files here. Otherwise the write could fail on permissions before it ever met the size
    // limit, and the test would pass for the wrong reason.
    fs::permissions(set, fs::perms::all);
    ProfileManifest big = jose_manifest();
    // 2000 names of 37 characters make 74000 bytes before quotes and indentation, far above the
    // limit of 4096, so the write is sure to be cut off.
    big.locked_files.assign(2000, "a locked file with a long enough name");
    const JsonValue manifest = manifest_json(big);
    // The lambda's result tells the outcomes apart: 0 for the expected OsError, 1 when the write
    // went through, 2 when the limit could not be set and nothing was tested.
    const int status = testing::run_unprivileged([&] {
        // By default SIGXFSZ ends the process that writes past the limit. With the signal ignored
        // the write call fails with an error instead, which is the path under test.
        std::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are lowered. An unprivileged process cannot raise the
        // hard limit again, so nothing that needs larger files may follow in the same process.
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
    // Neither a cut-off manifest nor a partly written helper file may remain.
    EXPECT_TRUE(entries(set).empty());
}
#endif

TEST(ManifestFile, UnreadableManifestsFailWithOneMessage) {
    const std::string valid = format_json(manifest_json(jose_manifest()));
    // Three groups of bad input. Some is not JSON: empty or blank text, a manifest cut in half or
    // short of its last brace, a byte order mark in front. Some is sound JSON whose top level is
    // not an object, such as a list or null. The last has the lone byte E9, which is not valid
    // UTF-8 before a quote.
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
            // Callers get the same text whatever the cause, so the message must not start to carry
            // parser details.
            EXPECT_STREQ("Could not read backup manifest.", error.what());
        }
    }
    TempDir temp;
    // The same error type covers a manifest that is absent and, below, a folder that bears its
    // name.
    EXPECT_THROW(read_manifest(temp.path()), ManifestError);
    fs::create_directory(temp / "backup_manifest.json");
    EXPECT_THROW(read_manifest(temp.path()), ManifestError);
}

TEST(ManifestFile, ReadsEitherLineEnding) {
    TempDir temp;
    // The two line ends are mixed within one file, so the reader cannot settle on one style from
    // the first line.
    write_file(temp / "backup_manifest.json",
               "{\r\n  \"backup_type\": \"profile\",\n  \"profile_scope\": \"all\"\r\n}");
    const ReadManifest read = read_manifest(temp.path());
    EXPECT_EQ("profile", read.backup_type.checked());
    EXPECT_EQ(ProfileScope::all, read.profile_scope.checked());
}

// A manifest of the given members, read.
ReadManifest read_members(const std::string& members) { return parse_manifest("{" + members + "}"); }

// The only profile entry of a manifest, of the given members.
ManifestField<ProfileRecord> read_entry(const std::string& entry) {
    const ReadManifest manifest = read_members(R"("source_profiles": [)" + entry + "]");
    // EXPECT_EQ does not stop the function. If the list were empty, at(0) would throw and fail the
    // test, where an index would read past the end.
    EXPECT_EQ(1u, manifest.source_profiles.checked().size()) << entry;
    return manifest.source_profiles.checked().at(0);
}

// The failure checked() raises, empty when it raises none.
template <typename T>
std::string failure(const ManifestField<T>& field) {
    // Only ManifestFieldError is turned into a text. Any other exception passes through and fails
    // the calling test.
    try {
        field.checked();
    } catch (const ManifestFieldError& error) {
        return error.what();
    }
    return {};
}

// Every text member: a text is kept, even empty; an absent one takes its default; any
// other type reads as the default and fails, naming the member, when a reader needs it.
TEST(ManifestReader, TextMembersAreTextsOrTakeTheirDefault) {
    struct Member {
        const char* key;
        const char* fallback;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        ManifestField<std::string> (*read)(const std::string& member);
    };
    const Member members[] = {
        {"backup_type", "", [](const std::string& member) { return read_members(member).backup_type; }},
        {"created", "", [](const std::string& member) { return read_members(member).created; }},
        {"profile_name", "UnknownProfile",
         [](const std::string& member) {
             // The name is a bare string in the record and the error belongs to the whole entry,
             // so the two are joined into a field of their own. That is sound here because the
             // entry has just the one member: the others are absent, take their defaults and raise
             // no error.
             const ManifestField<ProfileRecord> entry = read_entry("{" + member + "}");
             return ManifestField<std::string>{.value = entry.value.profile_name, .error = entry.error};
         }},
        {"profile_path", "",
         [](const std::string& member) {
             const ManifestField<ProfileRecord> entry = read_entry("{" + member + "}");
             return ManifestField<std::string>{.value = entry.value.profile_path, .error = entry.error};
         }},
    };
    for (const Member& member : members) {
        const std::string key = std::string("\"") + member.key + "\": ";
        const std::string wrong = std::string("The backup manifest's \"") + member.key + "\" is not a text.";
        struct Case {
            std::string members;
            std::string value;
            std::string error;
        };
        // Absent and empty differ: without profile_name the value is UnknownProfile, but an empty
        // text stays empty. A null counts as a wrong type, not as absent, so it gives the default
        // together with the error.
        const Case cases[] = {
            {key + "\"Jos\\u00e9\"", "Jos\xc3\xa9", ""}, {key + "\"\"", "", ""},
            {R"("other": 1)", member.fallback, ""},      {key + "null", member.fallback, wrong},
            {key + "1", member.fallback, wrong},         {key + "false", member.fallback, wrong},
            {key + "[]", member.fallback, wrong},        {key + "{}", member.fallback, wrong},
        };
        for (const Case& c : cases) {
            const ManifestField<std::string> read = member.read(c.members);
            EXPECT_EQ(c.value, read.value) << c.members;
            EXPECT_EQ(c.error, failure(read)) << c.members;
        }
    }
}

TEST(ManifestReader, ScopeIsAllOnlyWhenItSaysSo) {
    const std::string wrong = "The backup manifest's \"profile_scope\" is not a text.";
    struct Case {
        std::string members;
        ProfileScope scope;
        std::string error;
    };
    // The match is exact, so ALL in capitals reads as the current profile without an error. A
    // value that is no text gives the same scope but carries the error, even when it is a list
    // holding the word all.
    const Case cases[] = {
        {R"("profile_scope": "all")", ProfileScope::all, ""},
        {R"("profile_scope": "current")", ProfileScope::current, ""},
        {R"("profile_scope": "ALL")", ProfileScope::current, ""},
        {R"("profile_scope": "")", ProfileScope::current, ""},
        {R"("backup_type": "profile")", ProfileScope::current, ""},
        {R"("profile_scope": 2)", ProfileScope::current, wrong},
        {R"("profile_scope": ["all"])", ProfileScope::current, wrong},
    };
    for (const Case& c : cases) {
        const ReadManifest read = read_members(c.members);
        EXPECT_EQ(c.scope, read.profile_scope.value) << c.members;
        EXPECT_EQ(c.error, failure(read.profile_scope)) << c.members;
    }
}

TEST(ManifestReader, SourceProfilesAreAListOrMeanNone) {
    const std::string not_a_list = "The backup manifest's \"source_profiles\" is not a list of profiles.";
    struct Case {
        std::string members;
        std::size_t entries;
        std::string error;
    };
    // An empty object or empty text passes as no profiles, while null, false and an object with
    // members are errors. The list of {}, 7 and null counts three entries without an error on the
    // list, since a bad entry carries its own error.
    const Case cases[] = {
        {R"("backup_type": "profile")", 0, ""},
        {R"("source_profiles": [])", 0, ""},
        {R"("source_profiles": {})", 0, ""},
        {R"("source_profiles": "")", 0, ""},
        {R"("source_profiles": [{}, 7, null])", 3, ""},
        {R"("source_profiles": 5)", 0, not_a_list},
        {R"("source_profiles": null)", 0, not_a_list},
        {R"("source_profiles": "text")", 0, not_a_list},
        {R"("source_profiles": {"profile_path": "x"})", 0, not_a_list},
        {R"("source_profiles": false)", 0, not_a_list},
    };
    for (const Case& c : cases) {
        const ReadManifest read = read_members(c.members);
        EXPECT_EQ(c.entries, read.source_profiles.value.size()) << c.members;
        EXPECT_EQ(c.error, failure(read.source_profiles)) << c.members;
    }
}

// An entry fails on the first thing a restore cannot use, in the record's order, and still
// reads its other members for the confirmation, which only shows the path.
TEST(ManifestReader, ProfileEntriesFailOnTheirFirstUnusableMember) {
    const std::string path = R"("profile_path": "C:\\Users\\ann")";
    struct Case {
        std::string entry;
        std::string profile_path;
        std::optional<std::string> data_folder;
        std::string error;
    };
    // The order of checks is name, path, data folder: with a name of 1 and a data folder of 3, the
    // message is about the name, yet the path is still read. A refused data folder is left empty
    // in the record, and its message ends with the refused text, so for an empty one it stops
    // after the colon. The wrong included_loose_files raises nothing.
    const Case cases[] = {
        {"{" + path + "}", "C:\\Users\\ann", std::nullopt, ""},
        {"{" + path + R"(, "data_folder": "ann_2", "included_loose_files": 5})", "C:\\Users\\ann", "ann_2", ""},
        {"7", "", std::nullopt, "A profile entry of the backup manifest is not an object."},
        {"[{" + path + "}]", "", std::nullopt, "A profile entry of the backup manifest is not an object."},
        {R"({"profile_name": 1, )" + path + R"(, "data_folder": 3})", "C:\\Users\\ann", std::nullopt,
         "The backup manifest's \"profile_name\" is not a text."},
        {R"({"profile_name": [], "profile_path": 2})", "", std::nullopt,
         "The backup manifest's \"profile_name\" is not a text."},
        {R"({"profile_path": 2, "data_folder": ".."})", "", std::nullopt,
         "The backup manifest's \"profile_path\" is not a text."},
        {"{" + path + R"(, "data_folder": null})", "C:\\Users\\ann", std::nullopt,
         "The backup manifest's \"data_folder\" is not a text."},
        {"{" + path + R"(, "data_folder": ""})", "C:\\Users\\ann", std::nullopt,
         "The backup manifest's \"data_folder\" is not a folder name: "},
        {"{" + path + R"(, "data_folder": ".."})", "C:\\Users\\ann", std::nullopt,
         "The backup manifest's \"data_folder\" is not a folder name: .."},
        {"{" + path + R"(, "data_folder": "../Profiles"})", "C:\\Users\\ann", std::nullopt,
         "The backup manifest's \"data_folder\" is not a folder name: ../Profiles"},
    };
    for (const Case& c : cases) {
        const ManifestField<ProfileRecord> entry = read_entry(c.entry);
        // Read through value, not checked(), because checked() would throw for the failing entries
        // and hide what was read beside the error.
        EXPECT_EQ(c.profile_path, entry.value.profile_path) << c.entry;
        EXPECT_EQ(c.data_folder, entry.value.data_folder) << c.entry;
        EXPECT_EQ(c.error, failure(entry)) << c.entry;
    }
}

// What no reader takes is never looked at, so it cannot fail.
TEST(ManifestReader, MembersNoReaderTakesAreNotChecked) {
    const ReadManifest read =
        read_members(R"("backup_type": "chrome_only", "locked_files": 1, "user_profile": [], "chrome_included": "x",
                        "chrome_excluded_dir_names": {}, "source_profiles": [{"included_profile_folders": 2}])");
    EXPECT_EQ("chrome_only", read.backup_type.checked());
    // Neither call to checked() may throw here, although included_profile_folders is a number. It
    // reads as an empty list, and the missing name takes its default.
    const ProfileRecord& record = read.source_profiles.checked().at(0).checked();
    EXPECT_TRUE(record.included_profile_folders.empty());
    EXPECT_EQ("UnknownProfile", record.profile_name);
}

}  // namespace
}  // namespace vellmorn
