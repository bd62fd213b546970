// Check Backup: a set read against its record alone, with no profile to compare with.

#include "jobs/jobs.h"
#include "jobs/set_check.h"
#include "job_fixtures.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

// Backs up a small profile into a fresh folder, then deletes the profile, so that each test's
// check can rely only on the set and its record. The tests alter the set or its record on disk,
// run the check, and compare the lists in SetCheck and the text of the closing dialog with what
// was altered. The backup in SetUp must succeed first, since set stays empty until then.
class SetCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(profile / "Documents/letter.txt", "a letter");
        write_file(profile / "Documents/sub/deep.txt", "deep");
        write_file(profile / "Pictures/photo.jpg", "a photo");
        write_file(profile / "notes.txt", "loose");
        RecordingEvents backup_events;
        ASSERT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, backup_events));
        set = testing::only_set(root);
        // The profile is gone: the check needs none.
        fs::remove_all(profile);
    }
    // Where a file of the set lies on disk; key gives the same file as the check reports it,
    // relative to the set's folder and starting at Profiles/alice.
    Path in_set(const std::string& relative) const { return set / "Profiles/alice" / path_from_text(relative); }
    static std::string key(const std::string& relative) {
        return path_text(path_from_text("Profiles/alice") / path_from_text(relative));
    }

    // Declared first because profile and root are built from it, and destroyed last.
    TempDir dir;
    Path profile = dir / "alice";
    Path root = dir / "backups";
    Path set;
};

// Each kind of damage is found and named, and nothing else is; the final dialog opens with
// what the set is.
TEST_F(SetCheckTest, FindsEachKindOfDamage) {
    // The lists are compared as whole vectors, so both their entries and their order must match.
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::vector<std::string> damaged, missing, unknown;
    };
    const std::string letter = "ProfileFolders/Documents/letter.txt";
    // The flipped byte keeps the letter at 8 bytes, so its size cannot give it away, only its
    // content. A missing folder is expected twice over: once itself, marked " (folder)", and once
    // for the photo it held.
    const Case cases[] = {
        {"a whole set", [] {}, {}, {}, {}},
        {"a flipped byte",
         [&] { write_file(in_set(letter), "a lEtter"); },
         {key(letter)}, {}, {}},
        {"a missing file",
         [&] { fs::remove(in_set("LooseProfileFiles/notes.txt")); },
         {}, {key("LooseProfileFiles/notes.txt")}, {}},
        {"a missing folder",
         [&] { fs::remove_all(in_set("ProfileFolders/Pictures")); },
         {}, {key("ProfileFolders/Pictures") + " (folder)", key("ProfileFolders/Pictures/photo.jpg")}, {}},
        {"an extra file",
         [&] { write_file(in_set("ProfileFolders/Documents/planted.exe"), "x"); },
         {}, {}, {key("ProfileFolders/Documents/planted.exe")}},
    };
    // Kept outside the backups folder and copied back before each case, so that one case's damage
    // does not carry over into the next.
    const Path pristine = dir / "pristine";
    fs::copy(set, pristine, fs::copy_options::recursive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(set);
        fs::copy(pristine, set, fs::copy_options::recursive);
        c.spoil();
        RecordingEvents events;
        SetCheck found;
        // True is expected for damaged sets too: the result tells that the check ran, while found
        // tells what it met.
        ASSERT_TRUE(run_check_backup(set, events, found));
        EXPECT_EQ(c.damaged, found.damaged);
        EXPECT_EQ(c.missing, found.missing);
        EXPECT_EQ(c.unknown, found.unknown);
        EXPECT_TRUE(found.unreadable.empty());
        EXPECT_FALSE(found.without_checksums);
        const bool whole = c.damaged.empty() && c.missing.empty() && c.unknown.empty();
        EXPECT_EQ(whole, found.whole());
        // A whole set ends in an info event, a damaged one in a warning. The 4 files are
        // letter.txt, deep.txt, photo.jpg and notes.txt.
        const std::string text = events.last(whole ? "info" : "warning").text;
        EXPECT_NE(std::string::npos, text.find(whole ? "The backup is whole: 4 files" : "The backup is damaged"))
            << text;
    }
}

// The files the backup could not copy are no damage, but the check names them: the set never
// held them.
TEST_F(SetCheckTest, SaysWhatTheBackupCouldNotCopy) {
    const Path manifest = set / "backup_manifest.json";
    std::string text = read_file(manifest);
    const std::size_t at = text.find("\"locked_files\": []");
    ASSERT_NE(std::string::npos, at) << text;
    // 18 is the length of the text searched for, brackets included. Each backslash of the path is
    // doubled for JSON and again for C++, so four here stand for one.
    text.replace(at, 18, "\"locked_files\": [\"C:\\\\Users\\\\alice\\\\Documents\\\\mail.pst\"]");
    write_file(manifest, text);
    RecordingEvents events;
    SetCheck found;
    ASSERT_TRUE(run_check_backup(set, events, found));
    EXPECT_TRUE(found.whole());
    const std::string said = events.last("info").text;
    EXPECT_NE(std::string::npos, said.find("it does not hold 1 file that could not be copied when it was made")) << said;
    EXPECT_NE(std::string::npos, events.last("info").details.find("C:\\Users\\alice\\Documents\\mail.pst"))
        << events.last("info").details;
}

// A set made before checksums is checked for what its record tells: each file's presence
// and size. The dialog says so.
TEST_F(SetCheckTest, ASetWithoutChecksumsIsCheckedForPresenceAndSize) {
    testing::write_record_without_checksums(set);
    write_file(in_set("ProfileFolders/Documents/letter.txt"), "a lEtter");  // the same size
    // Grows the photo from 7 to 14 bytes, which the recorded size reveals; the letter's change
    // keeps its 8 bytes and is expected to go unreported.
    write_file(in_set("ProfileFolders/Pictures/photo.jpg"), "a longer photo");

    RecordingEvents events;
    SetCheck found;
    ASSERT_TRUE(run_check_backup(set, events, found));
    EXPECT_TRUE(found.without_checksums);
    EXPECT_EQ(std::vector<std::string>{key("ProfileFolders/Pictures/photo.jpg")}, found.damaged);
    // The set holds four files, and the one found damaged is not in this count.
    EXPECT_EQ(3u, found.files_checked);
    EXPECT_NE(std::string::npos, events.last("warning").details.find("without checksums"))
        << events.last("warning").details;
}

}  // namespace
}  // namespace vellmorn
