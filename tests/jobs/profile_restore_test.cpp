/*
 * Checks the profile restore job by making a set, changing the set or the profile, restoring, and
 * comparing the disk and the closing event with what is expected. Sets come from backup(), which
 * runs the real backup job, or from set_with_manifest(), which writes a manifest by hand for
 * unusual shapes. restore() aims at the path the manifest records; tests of the logged-in profile
 * or of newer files call the job themselves. A restore in which single files failed still returns
 * true and ends in a warning, while a refused request or manifest returns false with an error.
 */
#include "backupset/manifest.h"
#include "env/file_id.h"
#include "env/fs_queries.h"
#include "jobs/jobs.h"
#include "job_fixtures.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::RecordedEvent;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

// Every entry under root (folders too) with its bytes and modification time.
struct TreeEntry {
    std::string relative;
    bool folder;
    std::string content;
    fs::file_time_type mtime;
    friend bool operator==(const TreeEntry&, const TreeEntry&) = default;
};

// Reads the whole tree into memory. Paths are relative to root, so snapshots of different places
// can be compared. The iterator gives entries in no fixed order, hence the sort. Folders get empty
// content and a default time, so only their presence is compared: writing into a folder changes
// its time anyway.
std::vector<TreeEntry> snapshot(const Path& root) {
    std::vector<TreeEntry> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const bool folder = entry.is_directory();
        out.push_back({path_text(entry.path().lexically_relative(root)), folder,
                       folder ? std::string() : read_file(entry.path()),
                       folder ? fs::file_time_type() : fs::last_write_time(entry.path())});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.relative < b.relative; });
    return out;
}

// A path's text as the content of a JSON string.
std::string json_text(const Path& path) {
    // Escapes backslashes and nothing else, so the path must hold no quote or control character.
    // For example, C:\a becomes C:\\a.
    std::string text;
    for (const char c : path_text(path)) {
        if (c == '\\') text += '\\';  // JSON doubles every backslash of a Windows path
        text += c;
    }
    return text;
}

class ProfileRestore : public ::testing::Test {
protected:
    // Checks with EXPECT, because ASSERT cannot be used in a function that returns a value.
    Path backup() {
        RecordingEvents backup_events;
        EXPECT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, backup_events));
        return testing::only_set(root);
    }
    // The test's machine keeps its profiles in dir: a profile restored there needs no account
    // of the system's.
    bool restore(const Path& set) {
        // "someone-else" is passed as the logged-in profile and must not matter, since the target
        // is the recorded path.
        return run_restore_profile({set, dir / "someone-else", RestoreTarget::recorded, dir.path()}, events);
    }
    // A hand-made set whose manifest is the given JSON text.
    Path set_with_manifest(const std::string& json) {
        // The folder is the same on every call, so a second call in a loop replaces the manifest
        // but keeps data files written earlier.
        const Path set = dir / "handmade";
        write_file(set / "backup_manifest.json", json);
        return set;
    }

    TempDir dir;
    // Has a letter outside ASCII, written as its UTF-8 bytes, and a space, which becomes an
    // underscore in the name of the set's folder.
    Path profile = dir / "Jos\xc3\xa9 Smith";
    Path root = dir / "backups";
    RecordingEvents events;
};

TEST_F(ProfileRestore, RoundTripKeepsAwkwardNamesBytesAndTimes) {
    write_file(profile / "Documents/a file with spaces.txt", "spaces");
    // The length 8 is given because the text begins with a zero byte, at which a plain C string
    // would end: the zero, the six letters of "binary" and 0xff.
    write_file(profile / "Documents/caf\xc3\xa9/r\xc3\xa9sum\xc3\xa9.pdf", std::string("\0binary\xff", 8));
    std::string deep = "Pictures";
    for (int i = 0; i < 12; ++i) deep += "/level" + std::to_string(i);
    write_file(profile / (deep + "/photo.jpg"), "deep");
    // Holds no file at all, so the round trip also shows that empty folders are kept.
    fs::create_directories(profile / "Music/empty/also empty");
    write_file(profile / "loose file.txt", "loose");
#ifndef _WIN32
    // The byte 0xe9 is a Latin-1 letter and not valid UTF-8 here, which a POSIX file name may
    // still hold.
    write_file(profile / "Documents/latin1-\xe9t\xe9.txt", "not utf-8 name");
#endif
    // The time lies 400 days back, so a restored file that got the time of copying instead would
    // differ plainly from the snapshot.
    const auto old_time = fs::last_write_time(profile / "loose file.txt") - std::chrono::hours(24 * 400);
    fs::last_write_time(profile / "Documents/a file with spaces.txt", old_time);
    const auto before = snapshot(profile);

    const Path set = backup();
    EXPECT_TRUE(is_folder(set / path_from_text("Profiles/Jos\xc3\xa9_Smith")));
    // Moving the profile away makes the restore build the whole tree at the recorded path, with
    // nothing there that could be found identical.
    fs::rename(profile, dir / "original");
    ASSERT_TRUE(restore(set));
    EXPECT_EQ(before, snapshot(profile));
    EXPECT_EQ(
        "Done: Jos\xc3\xa9 Smith:Documents, Jos\xc3\xa9 Smith:Pictures, Jos\xc3\xa9 Smith:Music, "
        "Jos\xc3\xa9 Smith:Loose Files | Not present: Jos\xc3\xa9 Smith:Desktop, Jos\xc3\xa9 Smith:Downloads, "
        "Jos\xc3\xa9 Smith:Videos | Not copied: None",
        events.last("summary").text);
    const std::string finished = "\n\nRestored to:\n" + path_text(profile) +
                                 "\n\nRestored: Documents, Pictures, Music, loose files.\nNot present: Desktop, "
                                 "Downloads, Videos.";
    // The name that is no UTF-8 is one file more on Linux.
#ifdef _WIN32
    const std::string files = "4 files (23 bytes)";
#else
    // The contents add up to 6 + 8 + 4 + 5 = 23 bytes, and the 14 bytes of the extra file make 37.
    const std::string files = "5 files (37 bytes)";
#endif
    EXPECT_EQ("Restore Finished|Profile restore completed.\n\nRestored " + files + " in {time}." + finished,
              events.last("info").text);
    // Again onto the restored profile: every file is found identical and none is written.
    const auto restored_id = file_id(profile / "loose file.txt");
    ASSERT_TRUE(restore(set));
    // The id tells whether the file was put in place anew; equal bytes and times would not show
    // that a fresh copy had replaced it.
    EXPECT_EQ(restored_id, file_id(profile / "loose file.txt"));
    EXPECT_EQ("Restore Finished|Profile restore completed.\n\nNothing needed restoring: all " + files +
                  " were already identical. Checked in {time}." + finished,
              events.last("info").text);
}

// Moving to a new machine where the same person logs in under another name: the data goes
// into the profile in use, and nothing is made at the recorded path.
TEST_F(ProfileRestore, ASetOfOneProfileGoesOntoTheLoggedInProfileUnderAnotherName) {
    write_file(profile / "Documents/sub/report.txt", "report");
    write_file(profile / "Pictures/photo.jpg", "photo");
    write_file(profile / "loose.txt", "loose");
    const Path set = backup();
    const std::vector<std::string> backed_up = testing::files_under(profile);
    fs::rename(profile, dir / "old machine");
    const Path logged_in = dir / "J.Smith";
    write_file(logged_in / "Documents/own.txt", "already there");

    ASSERT_TRUE(run_restore_profile({set, logged_in, RestoreTarget::current}, events));
    EXPECT_FALSE(path_exists(profile));
    // The logged-in profile's own file must survive, so it joins the expected list, which is
    // sorted again to match the order files_under gives.
    std::vector<std::string> expected = backed_up;
    expected.push_back("Documents/own.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, testing::files_under(logged_in));
    EXPECT_EQ("report", read_file(logged_in / "Documents/sub/report.txt"));
    const std::string summary = events.last("summary").text;
    EXPECT_EQ(0u, summary.rfind("Done: Jos\xc3\xa9 Smith:Documents, Jos\xc3\xa9 Smith:Pictures, ", 0)) << summary;
    // The 16 bytes are "report", "photo" and "loose", 6 + 5 + 5; own.txt was there before and is
    // not counted.
    EXPECT_EQ(
        "Restore Finished|Profile restore completed.\n\nRestored 3 files (16 bytes) in {time}.\n\nRestored to:\n" +
            path_text(logged_in) + "\n\nRestored: Documents, Pictures, loose files.\nNot present: Desktop, Music, "
                                   "Downloads, Videos.",
        events.last("info").text);
}

TEST_F(ProfileRestore, OnlyASetOfOneProfileGoesOntoTheLoggedInProfile) {
    const std::string alice = R"({"profile_path": ")" + json_text(dir / "alice") + "\"}";
    const std::string bob = R"({"profile_path": ")" + json_text(dir / "bob") + "\"}";
    // Two ways of not being a backup of one profile: the first manifest lists a single profile but
    // has the scope "all", the second names no scope and lists two. Either is enough for a
    // refusal.
    for (const std::string& manifest :
         {R"({"backup_type": "profile", "profile_scope": "all", "source_profiles": [)" + alice + "]}",
          R"({"backup_type": "profile", "source_profiles": [)" + alice + ", " + bob + "]}"}) {
        events.events.clear();
        const Path set = set_with_manifest(manifest);
        // Gives the set real data, so a job that wrote before refusing would leave something to
        // find in the folders checked below.
        write_file(set / "Profiles/alice/ProfileFolders/Desktop/a.txt", "a");
        EXPECT_FALSE(run_restore_profile({set, dir / "logged-in", RestoreTarget::current}, events)) << manifest;
        EXPECT_EQ(
            (RecordedEvent{"error",
                           "Restore Failed|Profile restore failed.\n\nOnly a backup of one profile can be restored "
                           "onto the logged-in profile.",
                           0, "Kind: Job error\nStep: reading the backup manifest"}),
            events.last("error"))
            << manifest;
        EXPECT_FALSE(path_exists(dir / "logged-in"));
        EXPECT_FALSE(path_exists(dir / "alice"));
    }
}

TEST_F(ProfileRestore, OverwritesSameNamesAndLeavesEverythingElse) {
    write_file(profile / "Documents/report.txt", "from the backup");
    write_file(profile / "notes.txt", "old notes");
    const Path set = backup();
    write_file(profile / "Documents/report.txt", "newer edit");
    write_file(profile / "Documents/unrelated.txt", "stays");
    write_file(profile / "notes.txt", "newer notes");
    // The loose-files folder is replaced by one that holds a folder and no file, so the set has no
    // notes.txt to bring back and the newer notes stay.
    fs::remove_all(set / path_from_text("Profiles/Jos\xc3\xa9_Smith/LooseProfileFiles"));
    fs::create_directories(set / path_from_text("Profiles/Jos\xc3\xa9_Smith/LooseProfileFiles/just a folder"));

    ASSERT_TRUE(restore(set));
    EXPECT_EQ("from the backup", read_file(profile / "Documents/report.txt"));
    EXPECT_EQ("stays", read_file(profile / "Documents/unrelated.txt"));
    EXPECT_EQ("newer notes", read_file(profile / "notes.txt"));
    // A loose-files folder holding only a subfolder still counts as restored, copying nothing.
    EXPECT_NE(std::string::npos, events.last("summary").text.find("Jos\xc3\xa9 Smith:Loose Files |"));
    EXPECT_FALSE(path_exists(profile / "just a folder"));
}

// A file where the set has a folder, and a folder where it has a file: each fails what goes
// there, the thing in the way stays, and the restore goes on with the other folders.
TEST_F(ProfileRestore, WhatStandsInTheWayFailsOnlyItsEntries) {
    write_file(profile / "Documents/Projects/plan.txt", "plan");
    write_file(profile / "Documents/report.docx", "report");
    write_file(profile / "Pictures/photo.jpg", "photo");
    const Path set = backup();
    fs::remove_all(profile);
    // Projects is a folder in the set and a file here; report.docx is the reverse. That makes the
    // 2 failures reported below: plan.txt, which has no folder to go into, and report.docx itself.
    write_file(profile / "Documents/Projects", "a file now");
    write_file(profile / "Documents/report.docx/draft.txt", "a folder now");

    ASSERT_TRUE(restore(set));
    EXPECT_EQ("photo", read_file(profile / "Pictures/photo.jpg"));
    EXPECT_EQ("a file now", read_file(profile / "Documents/Projects"));
    EXPECT_EQ(std::vector<std::string>{"draft.txt"}, testing::files_under(profile / "Documents/report.docx"));
    const RecordedEvent finished = events.last("warning");
    EXPECT_EQ(0u, finished.text.rfind("Restore Finished|Profile restore completed with problems: 2 files could not be "
                                      "restored.",
                                      0))
        << finished.text;
    EXPECT_NE(std::string::npos, events.last("summary").text.find("Done: Jos\xc3\xa9 Smith:Documents (partial), "
                                                                  "Jos\xc3\xa9 Smith:Pictures"));
}

// A folder or a file that the set's manifest and record say it holds, and it lacks, is
// damage: it is listed as missing from the backup, and the restore ends with problems.
TEST_F(ProfileRestore, WhatTheSetLostIsMissingFromTheBackupNotAbsent) {
    write_file(profile / "Desktop/a.txt", "a");
    write_file(profile / "Videos/v.mp4", "v");
    write_file(profile / "Videos/w.mp4", "w");
    const Path set = backup();
    const Path folders = set / path_from_text("Profiles/Jos\xc3\xa9_Smith/ProfileFolders");
    // Desktop is lost as a whole and counts as one folder, without its a.txt being counted beside
    // it. Videos is still there and lacks one file. Together they give the "1 file and 1 folder"
    // of the message.
    fs::remove_all(folders / "Desktop");
    fs::remove(folders / "Videos/w.mp4");
    fs::remove_all(profile);
    ASSERT_TRUE(restore(set));
    EXPECT_EQ("v", read_file(profile / "Videos/v.mp4"));
    EXPECT_FALSE(path_exists(profile / "Desktop"));
    const RecordedEvent finished = events.last("warning");
    EXPECT_EQ(0u, finished.text.rfind("Restore Finished|Profile restore completed with problems: 1 file and 1 folder "
                                      "could not be restored.", 0))
        << finished.text;
    EXPECT_NE(std::string::npos, finished.details.find("missing from the backup")) << finished.details;
    EXPECT_NE(std::string::npos, finished.details.find(path_text(profile / "Videos/w.mp4"))) << finished.details;
    EXPECT_NE(std::string::npos, finished.details.find(path_text(profile / "Desktop"))) << finished.details;
    // "Not present" is for folders the profile did not have when it was backed up, and Desktop was
    // there.
    EXPECT_EQ(std::string::npos, events.last("summary").text.find("Not present: Jos\xc3\xa9 Smith:Desktop"));
}

// A file of the set that no longer has its checksum is never put in place: the profile's
// own file stays as it was, nothing of the damaged copy is left beside it, and the file is
// listed as damaged in the backup. The same holds where the profile has no such file.
TEST_F(ProfileRestore, ADamagedFileOfTheSetIsNeverPutInPlace) {
    write_file(profile / "Documents/letter.txt", "the letter");
    write_file(profile / "Documents/other.txt", "other");
    write_file(profile / "Pictures/photo.jpg", "photo");
    const Path set = backup();
    const Path folders = set / path_from_text("Profiles/Jos\xc3\xa9_Smith/ProfileFolders");
    for (const char* damaged : {"Documents/letter.txt", "Pictures/photo.jpg"}) {
        std::string content = read_file(folders / damaged);
        // Flips one bit of the third byte, so "the letter" becomes "thE letter" and "photo"
        // becomes "phOto". The size stays the same, so it cannot give the damage away. The content
        // must be at least three bytes long.
        content[2] = static_cast<char>(content[2] ^ 0x20);
        write_file(folders / damaged, content);
    }
    // One damaged file has a counterpart in the profile; the other has none, since Pictures is
    // removed. The undamaged other.txt shows that the restore goes on and still replaces files.
    write_file(profile / "Documents/letter.txt", "mine, newer");
    write_file(profile / "Documents/other.txt", "changed");
    fs::remove_all(profile / "Pictures");

    ASSERT_TRUE(restore(set));
    EXPECT_EQ("mine, newer", read_file(profile / "Documents/letter.txt"));
    EXPECT_EQ("other", read_file(profile / "Documents/other.txt"));
    // The exact list also catches a temporary copy left beside the files.
    EXPECT_EQ((std::vector<std::string>{"letter.txt", "other.txt"}), testing::files_under(profile / "Documents"));
    EXPECT_TRUE(testing::files_under(profile / "Pictures").empty());
    const RecordedEvent finished = events.last("warning");
    EXPECT_EQ(0u, finished.text.rfind("Restore Finished|Profile restore completed with problems: 2 files could not be "
                                      "restored.", 0))
        << finished.text;
    EXPECT_NE(std::string::npos, finished.details.find("damaged in the backup (2):")) << finished.details;
}

// A file written on this PC since the backup (other content, a later modification time) is
// kept unless the user chose to replace newer files; an older one is replaced. The final
// dialog lists what was kept or replaced.
TEST_F(ProfileRestore, NewerFilesOnThisPcAreKeptUnlessReplacingThemWasChosen) {
    write_file(profile / "Documents/notes.txt", "from the backup");
    write_file(profile / "Documents/old.txt", "from the backup");
    const Path set = backup();
    // Both passes write the two files afresh, because a pass leaves restored content behind.
    for (const bool replace_newer : {false, true}) {
        SCOPED_TRACE(replace_newer);
        write_file(profile / "Documents/notes.txt", "written since");
        write_file(profile / "Documents/old.txt", "older");
        // The times are set an hour to either side of now, so that neither a coarse file clock nor
        // the speed of the test decides which file is newer than the backup's.
        const auto now = fs::last_write_time(profile / "Documents/notes.txt");
        fs::last_write_time(profile / "Documents/notes.txt", now + std::chrono::hours(1));
        fs::last_write_time(profile / "Documents/old.txt", now - std::chrono::hours(1));
        events = {};
        // Called directly, because restore() has no way to pass replace_newer.
        ASSERT_TRUE(run_restore_profile({.backup_set = set,
                                         .current_user_profile = dir / "someone-else",
                                         .target = RestoreTarget::recorded,
                                         .users_root = dir.path(),
                                         .replace_newer = replace_newer},
                                        events));
        EXPECT_EQ(replace_newer ? "from the backup" : "written since", read_file(profile / "Documents/notes.txt"));
        EXPECT_EQ("from the backup", read_file(profile / "Documents/old.txt"));
        // Newer files kept or replaced as chosen are no failure.
        const RecordedEvent finished = events.last("info");
        const std::string sentence = replace_newer ? "1 file on this PC was newer than the backup's and replaced"
                                                   : "1 file on this PC was newer than the backup's and kept as it was";
        EXPECT_NE(std::string::npos, finished.text.find(sentence)) << finished.text;
        EXPECT_NE(std::string::npos, finished.details.find(path_text(profile / "Documents/notes.txt")))
            << finished.details;
    }
}

// A set made before sets kept a record restores as it did then, unchecked, and says so.
TEST_F(ProfileRestore, ASetWithoutARecordIsRestoredUncheckedAndSaysSo) {
    write_file(profile / "Documents/a.txt", "a");
    const Path set = backup();
    // Without the record the set still has its manifest and data, but no checksums to compare
    // with. That alone is no problem to warn about, so the closing event is read as "info".
    fs::remove(set / "file_record.vellmorn");
    fs::remove_all(profile);
    ASSERT_TRUE(restore(set));
    EXPECT_EQ("a", read_file(profile / "Documents/a.txt"));
    const std::string text = events.last("info").text;
    EXPECT_NE(std::string::npos, text.find("keeps no checksums of its files: they were restored without being "
                                           "checked"))
        << text;
}

TEST_F(ProfileRestore, ProfilesWhoseNamesSanitizeAlikeGetTheirOwnDataBack) {
    const Path users = dir / "drive/Users";
    // A space becomes an underscore in the set, so both names come out as John_Smith. The files
    // carry the profile's name in their content, and one of them in its own name too, so a mix-up
    // in either direction would show.
    for (const char* name : {"John Smith", "John_Smith"}) {
        write_file(users / name / "notes.txt", std::string("notes of ") + name);
        write_file(users / name / "Documents" / (std::string("private of ") + name + ".txt"), name);
    }
    RecordingEvents backup_events;
    ASSERT_TRUE(run_backup_profile({root, ProfileScope::all, profile, users}, backup_events));
    const Path set = testing::only_set(root);

    // The profile backed up first keeps the sanitized name and names no folder; the other
    // names its own.
    const JsonValue written = testing::written_manifest(set);
    const JsonArray& records = written.find("source_profiles")->as_array();
    // Asserted first because both records are read by index. Which of the two profiles comes first
    // is left open; the checks hold for either order.
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(nullptr, records[0].find("data_folder"));
    EXPECT_EQ("John_Smith_2", records[1].find("data_folder")->as_string());
    EXPECT_EQ("data_folder", records[1].as_object().back().first);
    EXPECT_EQ(2, std::distance(fs::directory_iterator(set / "Profiles"), fs::directory_iterator()));

    fs::remove_all(users);
    ASSERT_TRUE(restore(set));
    // The list must match exactly: a file belonging to the other profile would be an extra entry.
    for (const char* name : {"John Smith", "John_Smith"}) {
        EXPECT_EQ(std::string("notes of ") + name, read_file(users / name / "notes.txt")) << name;
        EXPECT_EQ((std::vector<std::string>{"Documents/private of " + std::string(name) + ".txt", "notes.txt"}),
                  testing::files_under(users / name))
            << name;
    }
}

TEST_F(ProfileRestore, ASetWithASharedDataFolderRestoresItToBothProfiles) {
    // Sets made before profiles were kept apart hold both profiles in one folder.
    const Path set = set_with_manifest(R"({"backup_type": "profile", "source_profiles": [{"profile_path": ")" +
                                       json_text(dir / "John Smith") + R"("}, {"profile_path": ")" +
                                       json_text(dir / "John_Smith") + "\"}]}");
    // Neither record has a data_folder, so the folder follows from the sanitized profile name,
    // which is John_Smith for both.
    write_file(set / "Profiles/John_Smith/LooseProfileFiles/notes.txt", "merged");
    ASSERT_TRUE(restore(set));
    EXPECT_EQ("merged", read_file(dir / "John Smith/notes.txt"));
    EXPECT_EQ("merged", read_file(dir / "John_Smith/notes.txt"));
}

// A record whose profile path is missing, empty or relative names no place: the restore
// fails at it, and nothing is written where the program happens to run.
TEST_F(ProfileRestore, RecordsWithoutAFullProfilePathAreRefused) {
    for (const char* record : {R"({})", R"({"profile_path": "", "data_folder": "x"})",
                               R"({"profile_name": "x", "profile_path": "x", "data_folder": "x"})"}) {
        events.events.clear();
        const Path set =
            set_with_manifest(std::string(R"({"backup_type": "profile", "source_profiles": [)") + record + "]}");
        // Data lies ready under the name the records use, so a job that accepted such a path would
        // have something to write.
        write_file(set / "Profiles/x/ProfileFolders/Desktop/a.txt", "a");
        write_file(set / "Profiles/x/LooseProfileFiles/loose.txt", "l");
        const Path here = dir / "current folder";
        fs::create_directories(here);
        // The current folder is switched to an empty one, where a relative path would lead. It is
        // put back before the expectations, so that later tests and the removal of the temporary
        // folder do not depend on their outcome.
        const Path before = fs::current_path();
        fs::current_path(here);
        const bool restored = restore(set);
        fs::current_path(before);
        EXPECT_FALSE(restored) << record;
        EXPECT_NE(std::string::npos, events.last("error").text.find("The backup records no full profile folder for "))
            << record;
        EXPECT_TRUE(fs::is_empty(here)) << record;
    }
}

TEST_F(ProfileRestore, ManifestShapesThatMeanNoProfiles) {
    // A missing list, an empty array, an empty object and an empty string are all read as no
    // profiles, and the restore succeeds having done nothing. Values such as 5, null or a filled
    // string fail instead, as the next test shows.
    for (const char* records : {"", R"(, "source_profiles": [])", R"(, "source_profiles": {})",
                                R"(, "source_profiles": "")"}) {
        events.events.clear();
        const Path set = set_with_manifest(std::string(R"({"backup_type": "profile")") + records + "}");
        EXPECT_TRUE(restore(set)) << records;
        EXPECT_EQ("Done: None | Not present: None | Not copied: None", events.last("summary").text) << records;
    }
}

TEST_F(ProfileRestore, BrokenManifestsFailAtTheRightMoment) {
    // Written once for all the cases: set_with_manifest() uses this same folder and replaces only
    // the manifest.
    write_file(dir / "handmade/Profiles/first/ProfileFolders/Desktop/a.txt", "first");
    const std::string first = R"({"profile_name": "first", "profile_path": ")" + json_text(dir / "first") + "\"}";
    struct Case {
        std::string records;
        // Whether the first profile is on disk after the job failed. Records are handled one after
        // another, so a bad second record stops the job when the first is already restored, and
        // that data is not taken back.
        bool first_restored;
    };
    // The first three are no list of profiles and fail before anything is written. The others put
    // a bad record behind a good one: not an object, a path or data folder that is not text, an
    // empty data folder, and data folders that would lead out of Profiles.
    const Case cases[] = {
        {"5", false},
        {"null", false},
        {"\"text\"", false},
        {"[" + first + ", 7]", true},
        {"[" + first + R"(, {"profile_name": "x", "profile_path": 3}])", true},
        {"[" + first + R"(, {"profile_path": "x", "data_folder": 3}])", true},
        {"[" + first + R"(, {"profile_path": "x", "data_folder": ""}])", true},
        {"[" + first + R"(, {"profile_path": "x", "data_folder": ".."}])", true},
        {"[" + first + R"(, {"profile_path": "x", "data_folder": "../handmade"}])", true},
    };
    for (const auto& c : cases) {
        // Otherwise the folder restored by the case before would still be there and pass for this
        // one's.
        fs::remove_all(dir / "first");
        events.events.clear();
        const Path set = set_with_manifest(R"({"backup_type": "profile", "source_profiles": )" + c.records + "}");
        EXPECT_FALSE(restore(set)) << c.records;
        EXPECT_EQ(0u, events.last("error").text.rfind("Restore Failed|Profile restore failed.\n\n", 0)) << c.records;
        EXPECT_EQ(c.first_restored, path_exists(dir / "first/Desktop/a.txt")) << c.records;
    }
}

TEST_F(ProfileRestore, UnreadableManifestFailsTheJob) {
    // The JSON breaks off after a key, so it cannot be parsed. The job has to answer with an error
    // event and false, not with an exception.
    const Path set = set_with_manifest("{\"backup_type\": ");
    EXPECT_FALSE(restore(set));
    EXPECT_NE(std::string::npos, events.last("error").text.find("Could not read backup manifest."));
}

}  // namespace
}  // namespace vellmorn
