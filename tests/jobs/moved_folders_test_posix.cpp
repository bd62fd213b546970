// Profiles whose folders their user moved (user-dirs.dirs names them): backups take them
// from where they are, restores and verification go back there, and an elevated job never
// lets a user's settings lead it through links or write outside the profile.

#include "env/environment.h"
#include "env/fs_queries.h"
#include "jobs/jobs.h"
#include "jobs/verify.h"
#include "job_fixtures.h"
#include "support/recording_events.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::files_under;
using testing::read_file;
using testing::RecordedEvent;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class MovedFolders : public ::testing::Test {
protected:
    void settings(const std::string& lines) { write_file(profile / ".config/user-dirs.dirs", lines); }
    Path backup() {
        EXPECT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, events));
        return testing::only_set(root);
    }
    Path set_folders(const Path& set) { return set / "Profiles/jonas/ProfileFolders"; }

    TempDir dir;
    Path profile = dir / "jonas";
    Path root = dir / "backups";
    RecordingEvents events;
};

TEST_F(MovedFolders, LocalizedFoldersMakeTheRoundTrip) {
    settings("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    write_file(profile / "Dokumente/Steuer/2025.pdf", "tax");
    write_file(profile / "Bilder/urlaub.jpg", "beach");
    write_file(profile / "Documents/left-behind.txt", "not the user's Documents any more");

    const Path set = backup();
    EXPECT_EQ(files_under(set_folders(set)),
              (std::vector<std::string>{"Documents/Steuer/2025.pdf", "Pictures/urlaub.jpg"}));
    const JsonValue record = testing::written_manifest(set).find("source_profiles")->as_array().at(0);
    const JsonValue* taken_from = record.find("profile_folder_paths");
    ASSERT_NE(taken_from, nullptr);
    EXPECT_EQ(taken_from->find("Documents")->as_string(), path_text(profile / "Dokumente"));
    EXPECT_EQ(taken_from->find("Pictures")->as_string(), path_text(profile / "Bilder"));
    EXPECT_EQ(record.as_object().back().first, "profile_folder_paths");

    Comparison fresh;
    RecordingEvents verify_events;
    ASSERT_TRUE(run_verify_backup({set, profile}, verify_events, fresh));
    EXPECT_TRUE(covers_profile(fresh));
    EXPECT_EQ(fresh.identical, 2u);

    fs::remove_all(profile / "Dokumente");
    fs::remove(profile / "Bilder/urlaub.jpg");
    ASSERT_TRUE(run_restore_profile({set, profile}, events));
    EXPECT_EQ(read_file(profile / "Dokumente/Steuer/2025.pdf"), "tax");
    EXPECT_EQ(read_file(profile / "Bilder/urlaub.jpg"), "beach");
    EXPECT_FALSE(path_exists(profile / "Documents/Steuer"));
}

TEST_F(MovedFolders, AFolderInOneDriveIsLeftOutAndSaid) {
    settings("XDG_DESKTOP_DIR=\"$HOME/OneDrive/Desktop\"\n");
    write_file(profile / "OneDrive/Desktop/synced.txt", "OneDrive keeps this");
    write_file(profile / "Documents/mine.txt", "mine");

    const Path set = backup();
    EXPECT_EQ(files_under(set_folders(set)), std::vector<std::string>{"Documents/mine.txt"});
    const std::string note = "Desktop is in OneDrive (" + path_text(profile / "OneDrive/Desktop") + "): not backed up";
    const RecordedEvent dialog = events.last("warning");
    EXPECT_TRUE(contains(dialog.text, note)) << dialog.text;
    EXPECT_TRUE(contains(dialog.details, "Notes (1):\n" + note)) << dialog.details;
    EXPECT_TRUE(contains(events.last("summary").text,
                         "Done: jonas:Documents | Left out: jonas:Desktop | Not present: jonas:Pictures,"))
        << events.last("summary").text;
    // Only a folder taken from elsewhere is recorded with its place.
    const JsonValue record = testing::written_manifest(set).find("source_profiles")->as_array().at(0);
    EXPECT_EQ(record.find("profile_folder_paths"), nullptr);

    Comparison result;
    RecordingEvents verify_events;
    ASSERT_TRUE(run_verify_backup({set, profile}, verify_events, result));
    EXPECT_TRUE(covers_profile(result)) << "a folder the backup leaves to OneDrive is not missing from the set";
}

// Run as root for a profile that is not root's own, the user's settings are no licence:
// nothing on the way to a place they name is followed, and a restore writes outside the
// profile nowhere.
TEST_F(MovedFolders, ElevatedJobsKeepOtherUsersSettingsFromLeadingThemAway) {
    if (!runs_elevated()) GTEST_SKIP() << "needs root";
    write_file(dir / "secret/passwords.txt", "another user's file");
    fs::create_directories(dir / "shared");
    fs::create_directory_symlink(dir / "secret", dir / "shared/link");
    settings("XDG_DOCUMENTS_DIR=\"" + path_text(dir / "shared/link") + "\"\nXDG_PICTURES_DIR=\"" +
             path_text(dir / "system") + "\"\n");
    write_file(dir / "system/photo.jpg", "photo");

    const Path set = backup();
    EXPECT_EQ(files_under(set_folders(set)), std::vector<std::string>{"Pictures/photo.jpg"});

    fs::remove(dir / "system/photo.jpg");
    events = {};
    ASSERT_TRUE(run_restore_profile({set, profile}, events));
    EXPECT_FALSE(path_exists(dir / "system/photo.jpg"));
    EXPECT_EQ(read_file(profile / "Pictures/photo.jpg"), "photo");
    const std::string note = "Pictures of jonas is at " + path_text(dir / "system") +
                             ", outside the profile folder: it was restored into " +
                             path_text(profile / "Pictures") + ", as an elevated restore writes only inside the profile.";
    EXPECT_TRUE(contains(events.last("warning").text, note)) << events.last("warning").text;
}

// The system's answer for the user running the program is theirs to give: a folder it
// names is followed like a folder the user chose, links included, even elevated.
TEST_F(MovedFolders, TheRunningUsersOwnFoldersAreFollowed) {
    write_file(dir / "D-drive/Docs/thesis.txt", "thesis");
    fs::create_directories(profile);
    fs::create_directory_symlink(dir / "D-drive", profile / "D");
    write_file(dir / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/D/Docs\"\n");
    testing::ScopedEnv user_profile("USERPROFILE", path_text(profile));
    testing::ScopedEnv config("XDG_CONFIG_HOME", path_text(dir / "config"));

    const Path set = backup();
    EXPECT_EQ(read_file(set_folders(set) / "Documents/thesis.txt"), "thesis");
    fs::remove(dir / "D-drive/Docs/thesis.txt");
    ASSERT_TRUE(run_restore_profile({set, profile}, events));
    EXPECT_EQ(read_file(dir / "D-drive/Docs/thesis.txt"), "thesis");
}

}  // namespace
}  // namespace vellmorn
