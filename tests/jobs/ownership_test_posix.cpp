// Who owns what a backup or a restore run by root writes, and who else may read it: a
// backup keeps each folder's permissions, a restore gives the profile's user what it
// writes, and a drive that keeps no owners (exFAT) neither fails nor misleads.

#include "jobs/jobs.h"
#include "job_fixtures.h"
#include "support/case_insensitive_mount.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::RecordedEvent;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

// carol has no entry in the password database, nobody (65534) has one.
constexpr uid_t CAROL = 23456;
constexpr uid_t NOBODY = 65534;
// Unknown to the password database like CAROL, yet a different number, so a restore that hands the
// file to carol can be told from one that kept the number found in the set.
constexpr uid_t NO_SUCH_USER = 34567;

struct Look {
    uid_t owner;
    unsigned mode;
};

// Uses lstat, so a link would be described itself and not what it points to. The mask drops the
// file-type bits of st_mode and keeps the permission bits together with the set-id and sticky
// ones. When lstat fails, the test is marked as failed and the zeroed struct comes back as owner 0
// and mode 0.
Look look(const Path& path) {
    struct stat info {};
    EXPECT_EQ(0, lstat(path.c_str(), &info)) << path_text(path);
    return {info.st_uid, info.st_mode & 07777U};
}

// The group gets the same number as the owner. The owner is changed before the mode because a
// change of owner may clear set-id bits that chmod has just set. A failed ASSERT leaves only this
// helper, so the calling test runs on.
void give(const Path& path, uid_t owner, unsigned mode) {
    ASSERT_EQ(0, lchown(path.c_str(), owner, owner)) << path_text(path);
    ASSERT_EQ(0, chmod(path.c_str(), mode)) << path_text(path);
}

// Whether the user nobody can open the file for reading; errno's value when not.
int opened_by_nobody(const Path& path) {
    // Root could open the file whatever its mode, hence the unprivileged run. errno is read only
    // when open failed, and close is skipped then, so nothing overwrites it; 0 stands for success.
    return testing::run_unprivileged([&] {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd >= 0) close(fd);
        return fd >= 0 ? 0 : errno;
    });
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Builds carol's profile with modes that differ from entry to entry. The member events is left for
// the restore, since backup() records into an object of its own.
class AsRoot : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test here reaches lchown
        // without root.
        if (geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
        write_file(profile / "Documents/open.txt", "anyone may read this");
        write_file(profile / "Documents/private/diary.txt", "dear diary");
        give(profile, CAROL, 0750);
        give(profile / "Documents", CAROL, 0755);
        give(profile / "Documents/open.txt", CAROL, 0644);
        give(profile / "Documents/private", CAROL, 0700);
        // The file itself is readable by everyone; its 0700 folder alone keeps others out. A
        // backup that lost the folder's mode would open the diary.
        give(profile / "Documents/private/diary.txt", CAROL, 0644);
    }

    Path backup() {
        RecordingEvents backup_events;
        EXPECT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, backup_events));
        return testing::only_set(root);
    }
    static Path documents(const Path& set) { return set / "Profiles/carol/ProfileFolders/Documents"; }

    TempDir dir;
    Path profile = dir / "carol";
    Path root = dir / "backups";
    RecordingEvents events;
};

TEST_F(AsRoot, ABackupKeepsEachFoldersPermissionsAndOwner) {
    const Path set = backup();
    EXPECT_EQ(CAROL, look(documents(set) / "private").owner);
    EXPECT_EQ(0700U, look(documents(set) / "private").mode);
    EXPECT_EQ(0755U, look(documents(set)).mode);
    EXPECT_EQ(CAROL, look(documents(set) / "private/diary.txt").owner);
    // The open file is reachable, so the private one is shut by its folder alone.
    EXPECT_EQ(0, opened_by_nobody(documents(set) / "open.txt"));
    EXPECT_EQ(EACCES, opened_by_nobody(documents(set) / "private/diary.txt"));
}

TEST_F(AsRoot, OnlyASetOfEveryProfileIsOpenToItsOwnerAlone) {
    write_file(dir / "users/dave/Documents/plans.txt", "dave's");
    for (const ProfileScope scope : {ProfileScope::all, ProfileScope::current}) {
        const Path location = dir / (scope == ProfileScope::all ? "every" : "own");
        RecordingEvents backup_events;
        ASSERT_TRUE(run_backup_profile({.backup_root = location,
                                        .scope = scope,
                                        .current_user_profile = dir / "users/dave",
                                        .users_root = dir / "users"},
                                       backup_events));
        const unsigned mode = look(testing::only_set(location)).mode;
        // Compares two truths, so it checks both directions: the set of every profile must have
        // mode 0700, and the set of one profile must have some other mode.
        EXPECT_EQ(scope == ProfileScope::all, mode == 0700U) << "mode " << std::oct << mode;
    }
}

TEST_F(AsRoot, ARestoreGivesWhatItWritesTheProfilesUserUnlessTheSetKeptAnotherWhoExists) {
    write_file(profile / "Documents/from nobody.txt", "n");
    write_file(profile / "Documents/from no one.txt", "x");
    write_file(profile / "Documents/from root.txt", "r");
    const Path set = backup();
    // Three owners are planted in the finished set. 65534 exists and is kept by the restore; 34567
    // is unknown and 0 is root, and both of these end up as carol. The mode 0640 is kept even
    // where the owner is replaced.
    give(documents(set) / "from nobody.txt", NOBODY, 0640);
    give(documents(set) / "from no one.txt", NO_SUCH_USER, 0640);
    give(documents(set) / "from root.txt", 0, 0640);
    // The profile folder itself stays, still owned by carol, so the disk continues to show whose
    // profile this is.
    fs::remove_all(profile / "Documents");

    ASSERT_TRUE(run_restore_profile({set, profile}, events)) << events.last("error").text;
    EXPECT_EQ(CAROL, look(profile / "Documents").owner);
    EXPECT_EQ(CAROL, look(profile / "Documents/private").owner);
    EXPECT_EQ(0700U, look(profile / "Documents/private").mode);
    EXPECT_EQ(CAROL, look(profile / "Documents/private/diary.txt").owner);
    EXPECT_EQ(NOBODY, look(profile / "Documents/from nobody.txt").owner);
    EXPECT_EQ(CAROL, look(profile / "Documents/from no one.txt").owner);
    EXPECT_EQ(CAROL, look(profile / "Documents/from root.txt").owner);
    EXPECT_EQ(0640U, look(profile / "Documents/from root.txt").mode);
}

TEST_F(AsRoot, ADriveWithoutOwnersIsSaidOnceAndItsPermissionsAreNotTrusted) {
    const testing::CaseInsensitiveMount drive(dir.path());
    if (!drive.mounted()) GTEST_SKIP() << "no exFAT drive: " << drive.why_not();
    root = drive.path() / "backups";
    write_file(profile / "Documents/more.txt", "more");
    give(profile / "Documents/more.txt", CAROL, 0600);

    RecordingEvents backup_events;
    // Called directly, because backup() would drop the dialog that is examined next.
    ASSERT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, backup_events));
    const RecordedEvent dialog = backup_events.last("info");
    EXPECT_TRUE(contains(dialog.text, "keeps no owners of files")) << dialog.text;
    EXPECT_FALSE(contains(dialog.text, "could not be copied")) << dialog.text;
    EXPECT_TRUE(contains(dialog.details, "Notes (1):")) << dialog.details;

    fs::remove_all(profile / "Documents/private");
    fs::remove(profile / "Documents/open.txt");
    ASSERT_TRUE(run_restore_profile({testing::only_set(root), profile}, events)) << events.last("error").text;
    // What is written gets the usual permissions less what carol's 0750 folder denies others.
    EXPECT_EQ(CAROL, look(profile / "Documents/private").owner);
    // The usual 0755 for folders and 0644 for files, cut by 0750, give 0750 and 0640. The private
    // folder was 0700 before the backup, a mode this drive does not keep.
    EXPECT_EQ(0750U, look(profile / "Documents/private").mode);
    for (const char* file : {"Documents/open.txt", "Documents/private/diary.txt"}) {
        EXPECT_EQ(CAROL, look(profile / file).owner) << file;
        EXPECT_EQ(0640U, look(profile / file).mode) << file;
    }
    // A file that holds the same bytes keeps its own.
    EXPECT_EQ(0600U, look(profile / "Documents/more.txt").mode);
}

}  // namespace
}  // namespace vellmorn
