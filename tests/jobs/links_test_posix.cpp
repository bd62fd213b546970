// Links planted in a profile or in a set, and entries swapped for links while a backup
// runs: nothing outside the profile or the set is read or written through them.

#include "env/fs_queries.h"
#include "jobs/jobs.h"
#include "job_fixtures.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::RecordedEvent;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Profile, backup location and link targets are siblings in one temporary folder, so a file from
// outside can turn up in a set or a profile only by way of a link.
class Links : public ::testing::Test {
protected:
    // Call it once for each root: after a second backup only_set would find two folders and give
    // an empty path. Its events are kept apart, so that the events member holds just what the run
    // under test reports.
    Path backup() {
        RecordingEvents backup_events;
        EXPECT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, backup_events));
        return testing::only_set(root);
    }
    Path set_data(const Path& set) { return set / "Profiles" / profile.filename(); }

    // Must stay the first member, as the three paths below are built from it.
    TempDir dir;
    Path profile = dir / "alice";
    Path root = dir / "backups";
    Path outside = dir / "outside";
    RecordingEvents events;
};

// A link inside a folder is passed over, and the final dialog says where it leads and that
// its files are not in the backup.
TEST_F(Links, ALinkInsideAFolderIsPassedOverAndSaid) {
    write_file(outside / "Projects/plan.txt", "plan");
    write_file(profile / "Documents/kept.txt", "kept");
    fs::create_directory_symlink(outside / "Projects", profile / "Documents/Projects");
    // Run directly rather than through backup(), which would drop the events that are checked
    // below.
    ASSERT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, events));
    const Path set = testing::only_set(root);
    EXPECT_FALSE(fs::exists(set_data(set) / "ProfileFolders/Documents/Projects"));
    EXPECT_EQ("kept", read_file(set_data(set) / "ProfileFolders/Documents/kept.txt"));
    const std::string text = events.last("warning").text;
    EXPECT_TRUE(contains(text, path_text(profile / "Documents/Projects") + " is a link to " +
                                   path_text(outside / "Projects") + ": what it leads to is not in this backup."))
        << text;
}

// Links stand in the way in two places: where the restore wants to write a file, and where it
// wants to enter a folder. Both are passed over and stay as they are, the rest of the folder is
// restored, and the run still counts as a success with a warning.
TEST_F(Links, RestoreNeverWritesThroughLinksInTheTargetProfile) {
    write_file(profile / "Documents/a.txt", "from the set");
    write_file(profile / "Documents/sub/cronjob", "planted");
    write_file(profile / "Documents/kept.txt", "restored");
    const Path set = backup();
    fs::create_directories(outside / "one");
    fs::create_directories(outside / "two");
    fs::remove(profile / "Documents/a.txt");
    fs::remove_all(profile / "Documents/sub");
    // The link is named like a file of the set but leads to a folder, so anything written through
    // it would show up in "one".
    fs::create_directory_symlink(outside / "one", profile / "Documents/a.txt");
    fs::create_directory_symlink(outside / "two", profile / "Documents/sub");

    EXPECT_TRUE(run_restore_profile({set, profile}, events));
    EXPECT_TRUE(fs::is_empty(outside / "one"));
    EXPECT_TRUE(fs::is_empty(outside / "two"));
    EXPECT_TRUE(fs::is_symlink(profile / "Documents/a.txt"));
    EXPECT_TRUE(fs::is_symlink(profile / "Documents/sub"));
    EXPECT_EQ("restored", read_file(profile / "Documents/kept.txt"));
    const std::string summary = events.last("summary").text;
    EXPECT_TRUE(contains(summary, "alice:Documents (partial)")) << summary;
    const std::string details = events.last("warning").details;
    EXPECT_TRUE(contains(details, path_text(profile / "Documents/a.txt"))) << details;
    // What is listed is the file that could not be written, cronjob, and not only the link above
    // it.
    EXPECT_TRUE(contains(details, path_text(profile / "Documents/sub/cronjob"))) << details;
}

// A real backup is altered by hand so that it holds links in three places: a loose file, a whole
// profile folder, and a profile folder name that leads to a file. The restore must skip all three
// and still bring back the honest notes.txt.
TEST_F(Links, ACraftedSetCannotReadThroughItsLinks) {
    write_file(profile / "Pictures/holiday.jpg", "photo");
    write_file(profile / "notes.txt", "notes");
    const Path set = backup();
    write_file(outside / "secret_key", "SECRET KEY");
    write_file(outside / "secret folder/passwords.txt", "SECRET FOLDER");
    fs::create_symlink(outside / "secret_key", set_data(set) / "LooseProfileFiles/stolen_key");
    // The real folder has to go first, since a link cannot be created under a name that is taken.
    fs::remove_all(set_data(set) / "ProfileFolders/Pictures");
    fs::create_directory_symlink(outside / "secret folder", set_data(set) / "ProfileFolders/Pictures");
    fs::create_symlink(outside / "secret_key", set_data(set) / "ProfileFolders/Documents");
    // With the profile gone, whatever is found there afterwards was written by the restore.
    fs::remove_all(profile);

    EXPECT_TRUE(run_restore_profile({set, profile}, events));
    EXPECT_FALSE(path_exists(profile / "stolen_key"));
    EXPECT_FALSE(path_exists(profile / "Pictures/passwords.txt"));
    EXPECT_FALSE(path_exists(profile / "Documents"));
    EXPECT_EQ("notes", read_file(profile / "notes.txt"));
    const std::string details = events.last("warning").details;
    // The details name the place in the profile that was not written, not the link inside the set.
    EXPECT_TRUE(contains(details, path_text(profile / "stolen_key"))) << details;
    EXPECT_TRUE(contains(details, path_text(profile / "Pictures"))) << details;
}

// As root (an administrator restoring every profile) a profile folder that is a link is
// not followed; run as the profile's own user, the folder the user moved is.
TEST_F(Links, ProfileFolderLinksAreFollowedOnlyWithoutElevation) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to compare with an unprivileged run";
    write_file(profile / "Documents/report.txt", "report");
    const Path set = backup();
    fs::remove_all(profile / "Documents");
    fs::create_directories(dir / "D-drive/Documents");
    fs::create_directory_symlink(dir / "D-drive/Documents", profile / "Documents");
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        // Opens the tree to the unprivileged run below. Links are left out because fs::permissions
        // follows them; the folder this one leads to lies under dir too and gets its own turn.
        if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::all);
    }
    // The iterator gives only what is below dir, so dir itself is opened separately.
    fs::permissions(dir.path(), fs::perms::all);

    // The elevated run comes first and must leave D-drive empty; only then does the report found
    // there at the end prove that the user's run wrote it.
    EXPECT_TRUE(run_restore_profile({set, profile}, events));
    EXPECT_FALSE(path_exists(dir / "D-drive/Documents/report.txt"));
    EXPECT_TRUE(contains(events.last("summary").text, "alice:Documents (partial)"));

    const int status = testing::run_unprivileged([&] {
        RecordingEvents own;
        // The outcome comes back as a status number, so success is turned into 0.
        return run_restore_profile({set, profile}, own) ? 0 : 1;
    });
    EXPECT_EQ(0, status);
    EXPECT_EQ("report", read_file(dir / "D-drive/Documents/report.txt"));
}

// Elevated, a profile folder that is a link is neither read nor recorded, and the final dialog
// lists it; run as a user, it is followed, and recorded as the link it is.
TEST_F(Links, EveryProfileFollowsAProfileFolderLinkOnlyWithoutElevation) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to compare with an unprivileged run";
    const Path users = dir / "Users";
    write_file(users / "alice/Documents/a.txt", "alice's");
    write_file(outside / "Documents/m.txt", "mallory's");
    write_file(outside / "m loose.txt", "mallory's");
    // Here the whole profile folder is the link, not a folder inside it as in the test before.
    fs::create_directory_symlink(outside, users / "mallory");
    // The file lists must be written in sorted order, because files_under sorts what it finds. The
    // recorded paths are compared in the order of the manifest. For mallory that is the path of
    // the link under users, not the folder it leads to.
    const struct {
        bool elevated;
        std::vector<std::string> files;
        std::vector<std::string> recorded;
    } cases[] = {
        {true, {"alice/ProfileFolders/Documents/a.txt"}, {path_text(users / "alice")}},
        {false,
         {"alice/ProfileFolders/Documents/a.txt", "mallory/LooseProfileFiles/m loose.txt",
          "mallory/ProfileFolders/Documents/m.txt"},
         {path_text(users / "alice"), path_text(users / "mallory")}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.elevated ? "elevated" : "as a user");
        // Each case starts with an empty location, or only_set would find two sets in the second
        // one. It is opened to all so that the unprivileged run can create its set there.
        fs::remove_all(root);
        fs::create_directories(root);
        fs::permissions(root, fs::perms::all);
        RecordingEvents run_events;
        const auto backup_all = [&] {
            return run_backup_profile({root, ProfileScope::all, profile, users}, run_events);
        };
        if (test.elevated) {
            ASSERT_TRUE(backup_all());
        } else {
            ASSERT_EQ(0, testing::run_unprivileged([&] { return backup_all() ? 0 : 1; }));
        }
        const Path set = testing::only_set(root);
        EXPECT_EQ(test.files, testing::files_under(set / "Profiles"));
        std::vector<std::string> recorded;
        const JsonValue manifest = testing::written_manifest(set);
        for (const JsonValue& record : manifest.find("source_profiles")->as_array()) {
            recorded.push_back(record.find("profile_path")->as_string());
        }
        EXPECT_EQ(test.recorded, recorded);
        // Only the elevated run leaves a profile out, so only there is a warning expected.
        if (test.elevated) {
            const RecordedEvent finished = run_events.last("warning");
            EXPECT_TRUE(contains(finished.text, "1 folder could not be")) << finished.text;
            EXPECT_TRUE(contains(finished.details, "Could not be copied: a link; not followed (1):\n" +
                                                       path_text(users / "mallory")))
                << finished.details;
        }
    }
}

// Elevated, a restore reaches each recorded profile without following a link below the users
// root, or below the top of the drive for a profile elsewhere: a profile behind a link is
// listed once, nothing of it is written, and the others are restored.
TEST_F(Links, AnElevatedRestoreWritesNothingOfAProfileBehindALink) {
    if (geteuid() != 0) GTEST_SKIP() << "the rule is for elevated runs";
    const Path users = dir / "Users";
    const Path guarded = dir / "root owned";
    fs::create_directories(guarded);
    fs::create_directories(users);
    // mallory swapped a folder above her recorded profile for a link; bob's profile folder is one.
    fs::create_directory_symlink(guarded, dir / "evil");
    fs::create_directory_symlink(guarded, users / "bob");
    const Path set = dir / "set";
    // The set is written by hand, because the recorded paths must lead through links that a backup
    // would not have recorded this way. Only the fields given here describe the three profiles.
    write_file(set / "backup_manifest.json",
               R"({"backup_type": "profile", "profile_scope": "all", "source_profiles": [)"
               R"({"profile_name": "alice", "profile_path": ")" +
                   path_text(users / "alice") +
                   R"("}, )"
                   R"({"profile_name": "mallory", "profile_path": ")" +
                   path_text(dir / "evil/mallory") +
                   R"("}, )"
                   R"({"profile_name": "bob", "profile_path": ")" +
                   path_text(users / "bob") + R"("}]})");
    // Each profile has a file in a folder and a loose one, so both ways of writing are tried
    // against the links.
    for (const char* name : {"alice", "mallory", "bob"}) {
        write_file(set / "Profiles" / name / "ProfileFolders/Documents/doc.txt", name);
        write_file(set / "Profiles" / name / "LooseProfileFiles/loose.txt", name);
    }

    ASSERT_TRUE(run_restore_profile({set, profile, RestoreTarget::recorded, users}, events));
    // The folder users/alice did not exist before, so these two files are all that the restore put
    // there.
    EXPECT_EQ((std::vector<std::string>{"Documents/doc.txt", "loose.txt"}), testing::files_under(users / "alice"));
    // Both links lead to this one folder; if it is empty, neither mallory's nor bob's files got
    // through.
    EXPECT_TRUE(fs::is_empty(guarded));
    const RecordedEvent finished = events.last("warning");
    // The count is by profile, not by file: two profiles with two files each give 2, not 4.
    EXPECT_TRUE(contains(finished.text, "2 folders could not be")) << finished.text;
    // The blank line right after alice's path shows that the list of restored places ends with
    // her.
    EXPECT_TRUE(contains(finished.text, "Restored to:\n" + path_text(users / "alice") + "\n\n")) << finished.text;
    // mallory's recorded profile is no profile of this machine at all: nothing decides to go there.
    for (const std::string& listed : {"Could not be written: not a profile folder of this PC; nothing was written "
                                      "there (1):\n" +
                                          path_text(dir / "evil/mallory"),
                                      "Could not be written: a link; not followed (1):\n" + path_text(users / "bob")}) {
        // The blank line at the end again closes the group, so each reason has just the one path
        // under it.
        EXPECT_TRUE(contains(finished.details, listed + "\n\n")) << finished.details;
    }
}

// Entries swapped for links between the listing and the copy are never followed.
TEST_F(Links, EntriesSwappedForLinksDuringABackupAreNotFollowed) {
    // Both outside files hold exactly "SECRET" and those of the profile "mine", so comparing
    // contents at the end is enough to tell where a copy came from.
    write_file(outside / "secret.txt", "SECRET");
    write_file(outside / "secret folder/inner.txt", "SECRET");
    for (int i = 0; i < 40; ++i) write_file(profile / ("Documents/file" + std::to_string(i)), "mine");
    for (int i = 0; i < 10; ++i) write_file(profile / ("Documents/folder" + std::to_string(i) + "/inner.txt"), "mine");

    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        const Path docs = profile / "Documents";
        for (int round = 0; !stop; ++round) {
            // Each round swaps one file and one folder: round 57 takes file17 and folder7.
            const std::string n = std::to_string(round % 40);
            const std::string f = std::to_string(round % 10);
            // Every file system call in the loop reports through ec, as a clash with the backup
            // may make it fail and an exception leaving the thread would end the whole program.
            std::error_code ec;
            // The real entry is moved aside first, because creating a link fails while the name is
            // taken.
            fs::rename(docs / ("file" + n), docs / ("kept" + n), ec);
            fs::create_symlink(outside / "secret.txt", docs / ("file" + n), ec);
            fs::rename(docs / ("folder" + f), docs / ("keptfolder" + f), ec);
            fs::create_directory_symlink(outside / "secret folder", docs / ("folder" + f), ec);
            // Gives the backup a chance to run while the links are in place.
            std::this_thread::yield();
            // fs::remove deletes the link itself, not what it leads to. For the folder this must
            // come before the rename back, since a folder cannot be renamed onto a link.
            fs::remove(docs / ("file" + n), ec);
            fs::rename(docs / ("kept" + n), docs / ("file" + n), ec);
            fs::remove(docs / ("folder" + f), ec);
            fs::rename(docs / ("keptfolder" + f), docs / ("folder" + f), ec);
        }
    });
    // Repeated because a swap has to fall between listing and copying to matter. The results are
    // not checked: a run may well complain about entries that vanish, and only what the sets hold
    // counts.
    for (int run = 0; run < 25; ++run) {
        RecordingEvents run_events;
        run_backup_profile({root, ProfileScope::current, profile}, run_events);
    }
    // Has to be set before join, which would otherwise wait forever. Nothing between starting the
    // thread and joining it may return early, because destroying a running std::thread ends the
    // program.
    stop = true;
    swapper.join();

    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The iterator does not enter linked folders but does give the link as an entry, so a link
        // that was copied as a link is caught here as well.
        EXPECT_FALSE(entry.is_symlink()) << path_text(entry.path());
        if (entry.is_regular_file() && entry.path().filename() != "backup_manifest.json") {
            EXPECT_NE("SECRET", read_file(entry.path())) << path_text(entry.path());
        }
    }
}

}  // namespace
}  // namespace vellmorn
