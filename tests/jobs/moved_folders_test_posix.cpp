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
#include <sys/stat.h>
#include <unistd.h>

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
    const RecordedEvent dialog = events.last("info");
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

// Run as root for a profile that is not root's own, the user's settings are no licence: a
// folder they name outside the profile is taken only when it is that user's own, nothing on
// the way to it is followed, and every other place is left for the usual folder.
TEST_F(MovedFolders, ElevatedJobsTakeOnlyTheUsersOwnFoldersOutsideTheProfile) {
    if (!runs_elevated()) GTEST_SKIP() << "needs root";
    constexpr uid_t JONAS = 23456;
    constexpr uid_t BOB = 34567;
    const auto give = [](const Path& path, uid_t owner, unsigned mode) {
        ASSERT_EQ(0, lchown(path.c_str(), owner, owner)) << path_text(path);
        ASSERT_EQ(0, chmod(path.c_str(), mode)) << path_text(path);
    };
    // The test's folder is open to everyone, as tests that drop privileges need.
    give(dir.path(), 0, 0755);
    write_file(profile / "Music/usual.mp3", "the usual Music");
    write_file(dir / "root only/shadow", "root's secret");
    write_file(dir / "bob/diary.txt", "bob's diary");
    write_file(dir / "jonas photos/beach.jpg", "jonas's photo");
    write_file(dir / "open to all/jonas videos/film.mkv", "a film anyone could swap");
    write_file(dir / "secret/passwords.txt", "behind a link");
    fs::create_directory_symlink(dir / "secret", dir / "link");
    give(dir / "root only", 0, 0700);
    give(dir / "bob", BOB, 0700);
    give(dir / "jonas photos", JONAS, 0755);
    give(dir / "open to all", 0, 0777);
    give(dir / "open to all/jonas videos", JONAS, 0755);
    settings("XDG_MUSIC_DIR=\"" + path_text(dir / "root only") + "\"\nXDG_DOCUMENTS_DIR=\"" + path_text(dir / "bob") +
             "\"\nXDG_PICTURES_DIR=\"" + path_text(dir / "jonas photos") + "\"\nXDG_VIDEOS_DIR=\"" +
             path_text(dir / "open to all/jonas videos") + "\"\nXDG_DESKTOP_DIR=\"" + path_text(dir / "link") + "\"\n");
    give(profile, JONAS, 0755);

    const Path set = backup();
    EXPECT_EQ(files_under(set_folders(set)), (std::vector<std::string>{"Music/usual.mp3", "Pictures/beach.jpg"}));
    const std::string warning = events.last("warning").text;
    for (const auto& [folder, place] : {std::pair{"Music", "root only"},
                                        {"Documents", "bob"},
                                        {"Videos", "open to all/jonas videos"},
                                        {"Desktop", "link"}}) {
        EXPECT_TRUE(contains(warning, std::string(folder) + " of jonas points to " + path_text(dir / place) +
                                          ", which its account does not own: not backed up"))
            << folder << "\n"
            << warning;
    }
    EXPECT_TRUE(contains(warning, "Music of jonas points to " + path_text(dir / "root only") +
                                      ", which its account does not own: not backed up; " +
                                      path_text(profile / "Music") + " was backed up instead."))
        << warning;

    // A restore writes into the user's own folder and puts the rest into the profile.
    fs::remove(dir / "jonas photos/beach.jpg");
    fs::remove_all(profile / "Music");
    events = {};
    ASSERT_TRUE(run_restore_profile({set, profile}, events));
    EXPECT_EQ(read_file(dir / "jonas photos/beach.jpg"), "jonas's photo");
    EXPECT_EQ(read_file(profile / "Music/usual.mp3"), "the usual Music");
    EXPECT_EQ(files_under(dir / "root only"), std::vector<std::string>{"shadow"});
    EXPECT_TRUE(contains(events.last("info").text + events.last("warning").text,
                         "Music of jonas points to " + path_text(dir / "root only") +
                             ", which its account does not own: it was restored into " + path_text(profile / "Music") +
                             " instead."));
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
