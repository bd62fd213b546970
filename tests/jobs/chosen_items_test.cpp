// Backups of the folders a person chose, and restores of some folders, of single files and
// folders of a set, and into a folder of the person's choice.

#include "backupset/manifest_reader.h"
#include "env/fs_queries.h"
#include "job_fixtures.h"
#include "jobs/item_choice.h"
#include "jobs/jobs.h"
#include "jobs/verify.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::files_under;
using testing::read_file;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

ItemChoice choice(const char* list) { return *parse_item_choice(list); }

class ChosenItems : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(profile / "Documents/Letters/to bank.txt", "bank");
        write_file(profile / "Documents/report.txt", "report");
        write_file(profile / "Pictures/beach.jpg", "beach");
        write_file(profile / "Videos/film.mkv", "film");
        write_file(profile / "notes.txt", "loose");
        // Written a while ago: what is written during the test is newer.
        for (const auto& entry : fs::recursive_directory_iterator(profile)) {
            if (entry.is_regular_file()) {
                fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
            }
        }
    }
    Path backup(const ItemChoice& items = ItemChoice::everything()) {
        events = {};
        EXPECT_TRUE(run_backup_profile(
            {.backup_root = root, .scope = ProfileScope::current, .current_user_profile = profile, .items = items},
            events));
        Path newest;
        for (const auto& entry : fs::directory_iterator(root)) {
            if (entry.is_directory()) newest = std::max(newest, entry.path());
        }
        return newest;
    }
    // Restores into the logged-in profile; false when the job failed or had problems.
    bool restore(ProfileRestoreRequest request) {
        events = {};
        request.current_user_profile = profile;
        request.target = RestoreTarget::current;
        return run_restore_profile(request, events) && events.texts("warning").empty();
    }
    std::string final_text() const { return events.final_text(); }

    TempDir dir;
    Path profile = dir / "alice";
    Path root = dir / "backups";
    RecordingEvents events;
};

// Left out by choice: not in the set, recorded as such, said as the person's choice, and no
// gap for Verify; a later linked set with the same choice links what did not change.
TEST_F(ChosenItems, ABackupLeavesOutWhatWasNotChosenAndSaysSo) {
    const Path first = backup(choice("Documents,Pictures"));
    EXPECT_EQ(files_under(first / "Profiles/alice"),
              (std::vector<std::string>{"ProfileFolders/Documents/Letters/to bank.txt",
                                        "ProfileFolders/Documents/report.txt", "ProfileFolders/Pictures/beach.jpg"}));
    const ProfileRecord record = read_manifest(first).source_profiles.checked().front().checked();
    EXPECT_EQ(record.included_profile_folders, (std::vector<std::string>{"Documents", "Pictures"}));
    EXPECT_TRUE(record.included_loose_files.empty());
    EXPECT_EQ(record.left_out_by_choice,
              (std::vector<std::string>{"Desktop", "Music", "Downloads", "Videos", "LooseFiles"}));
    const std::string text = events.last("info").text;
    EXPECT_NE(std::string::npos,
              text.find("Backed up: Documents, Pictures.\nLeft out (your choice): Desktop, Music, Downloads, Videos, "
                        "loose files."))
        << text;
    EXPECT_EQ(std::string::npos, text.find("Not present")) << text;

    Comparison compared;
    RecordingEvents verify_events;
    ASSERT_TRUE(run_verify_backup({first, profile}, verify_events, compared));
    EXPECT_TRUE(covers_profile(compared)) << verify_events.last("info").text;

    write_file(profile / "Documents/report.txt", "report, second draft");
    const Path second = backup(choice("Documents,Pictures"));
    EXPECT_EQ(testing::names_of(second / "Profiles/alice/ProfileFolders/Pictures/beach.jpg"), 2u);
    EXPECT_EQ(read_file(second / "Profiles/alice/ProfileFolders/Documents/report.txt"), "report, second draft");
    EXPECT_FALSE(path_exists(second / "Profiles/alice/ProfileFolders/Videos"));
}

TEST_F(ChosenItems, ARestoreTakesTheFoldersChosenAndLeavesTheRest) {
    const Path set = backup();
    fs::remove_all(profile);
    ASSERT_TRUE(restore({.backup_set = set, .current_user_profile = profile, .items = choice("Pictures")}));
    EXPECT_EQ(files_under(profile), std::vector<std::string>{"Pictures/beach.jpg"});
    EXPECT_NE(std::string::npos, final_text().find("Restored: Pictures.\nLeft out (your choice): Desktop, Documents, "
                                                   "Music, Downloads, Videos, loose files."))
        << final_text();
}

// One file, or one folder, goes to its place in the profile, checked against the set's
// record, and the newer-file rule holds for it.
TEST_F(ChosenItems, APartOfASetGoesToItsPlaceInTheProfile) {
    const Path set = backup();
    fs::remove_all(profile / "Documents");
    write_file(profile / "notes.txt", "written since");
    ASSERT_TRUE(restore({.backup_set = set, .current_user_profile = profile,
                         .parts = {path_from_text("ProfileFolders/Documents/Letters"),
                                   path_from_text("LooseProfileFiles/notes.txt")}}));
    EXPECT_EQ(files_under(profile / "Documents"), std::vector<std::string>{"Letters/to bank.txt"});
    EXPECT_EQ(read_file(profile / "notes.txt"), "written since");
    EXPECT_NE(std::string::npos, final_text().find("1 file on this PC was newer than the backup's")) << final_text();

    // A part damaged in the set is not put in place.
    write_file(set / "Profiles/alice/ProfileFolders/Documents/report.txt", "tampered");
    EXPECT_FALSE(restore({.backup_set = set,
                          .current_user_profile = profile,
                          .parts = {path_from_text("ProfileFolders/Documents/report.txt")}}));
    EXPECT_FALSE(path_exists(profile / "Documents/report.txt"));
}

// Into a folder of the person's choice the set's folders become plain folders, and for a set
// of every profile each profile has a folder of its own there; the profiles stay as they are.
TEST_F(ChosenItems, IntoAnotherFolderTheSetsFoldersArePlainFolders) {
    const Path set = backup();
    const auto before = files_under(profile);
    const Path look = dir / "to look at";
    ASSERT_TRUE(restore({.backup_set = set,
                         .current_user_profile = profile,
                         .items = choice("Documents,LooseFiles"),
                         .into_folder = look}));
    EXPECT_EQ(files_under(look),
              (std::vector<std::string>{"Documents/Letters/to bank.txt", "Documents/report.txt", "notes.txt"}));
    EXPECT_EQ(files_under(profile), before);

    ASSERT_TRUE(restore({.backup_set = set, .current_user_profile = profile, .into_folder = dir / "one file",
                         .parts = {path_from_text("ProfileFolders/Documents/report.txt")}}));
    EXPECT_EQ(files_under(dir / "one file"), std::vector<std::string>{"report.txt"});

    write_file(dir / "bob/Desktop/todo.txt", "todo");
    events = {};
    ASSERT_TRUE(run_backup_profile({.backup_root = dir / "every", .scope = ProfileScope::all,
                                    .current_user_profile = profile, .users_root = dir.path()},
                                   events));
    const Path every = testing::only_set(dir / "every");
    ASSERT_TRUE(run_restore_profile({.backup_set = every, .current_user_profile = profile, .into_folder = dir / "all",
                                     .parts = {path_from_text("bob/ProfileFolders/Desktop")}},
                                    events));
    EXPECT_EQ(files_under(dir / "all"), std::vector<std::string>{"bob/Desktop/todo.txt"});
}

// A part that is no path inside a profile's folder of the set is refused before anything is
// written.
TEST_F(ChosenItems, APartOutsideTheSetsProfileFoldersIsRefused) {
    const Path set = backup();
    fs::remove_all(profile);
    for (const char* part : {"../../etc/passwd", "ProfileFolders/../../backup_manifest.json", "/etc/passwd",
                             "ProfileFolders", "ProfileFolders/Secret/x", "LooseProfileFiles/sub/x",
                             "ProfileFolders/Documents/none.txt", "file_record.vellmorn"}) {
        SCOPED_TRACE(part);
        EXPECT_FALSE(restore({.backup_set = set, .current_user_profile = profile, .parts = {path_from_text(part)}}));
        EXPECT_EQ(events.texts("error").size(), 1u);
        EXPECT_FALSE(path_exists(profile));
    }
}

TEST(ItemChoiceText, ParsesNamesInAnyCaseAndOrderAndRefusesOthers) {
    EXPECT_EQ(item_choice_text(*parse_item_choice("looseFILES, videos,Desktop")), "Desktop,Videos,LooseFiles");
    EXPECT_EQ(item_choice_text(ItemChoice::everything()), "Desktop,Documents,Pictures,Music,Downloads,Videos,LooseFiles");
    std::string unknown;
    EXPECT_FALSE(parse_item_choice("Documents,AppData", &unknown));
    EXPECT_EQ(unknown, "AppData");
    EXPECT_FALSE(parse_item_choice(" , ", &unknown));
    EXPECT_EQ(unknown, "");
}

}  // namespace
}  // namespace vellmorn
