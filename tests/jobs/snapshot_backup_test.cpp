// A backup that reads files through a snapshot of their volume: every file, when the person
// asked for it, or only those another program holds open (under Wine a real sharing
// violation). The set holds what the snapshot shows; its record keeps the live files' facts,
// so a later backup links what did not change; a snapshot that cannot be made leaves the
// backup as it would be, saying why; and the snapshot is released however the backup ends.

#include "backupset/set_listing.h"
#include "env/errors.h"
#include "env/platform.h"
#include "jobs/jobs.h"
#include "job_fixtures.h"
#include "support/fake_snapshot.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"
#include "support/wine.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <string>

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::FakeSnapshots;
using testing::names_of;
using testing::read_file;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

class SnapshotBackup : public ::testing::Test {
protected:
    // The frozen copy of the profile as it is now, every file with its modification time.
    void freeze() {
        for (const auto& entry : fs::recursive_directory_iterator(profile)) {
            const Path copy = frozen / entry.path().lexically_relative(profile);
            if (entry.is_directory()) {
                fs::create_directories(copy);
            } else {
#ifdef _WIN32
                // The system's copy keeps the modification time to its last tick, as a
                // shadow copy shows it; std::filesystem would set whole seconds here.
                ASSERT_TRUE(CopyFileW(entry.path().c_str(), copy.c_str(), TRUE));
#else
                fs::copy_file(entry.path(), copy);
                fs::last_write_time(copy, fs::last_write_time(entry.path()));
#endif
            }
        }
    }
    // Backs up the profile, reading through snapshots when given; the new set.
    Path backup(const SnapshotProvider* snapshots, bool every_file, const CancelFlag* cancel = nullptr) {
        events = {};
        run_backup_profile({.backup_root = root,
                            .scope = ProfileScope::current,
                            .current_user_profile = profile,
                            .snapshots = snapshots,
                            .every_file_from_snapshot = every_file},
                           events, cancel);
        const std::vector<ListedSet> sets = list_backup_sets(root);
        return sets.empty() ? Path() : sets.front().folder;
    }
    static Path documents(const Path& set) { return set / "Profiles/alice/ProfileFolders/Documents"; }
    std::string final_text() const { return events.final_text(); }

    TempDir dir;
    Path profile = dir / "alice";
    Path frozen = dir / "frozen";
    Path root = dir / "backups";
    FakeSnapshots snapshots{profile, frozen};
    RecordingEvents events;
};

TEST_F(SnapshotBackup, EveryFileIsAsTheSnapshotShowsItAndWhatDidNotChangeIsLinkedNextTime) {
    write_file(profile / "Documents/same.txt", "same");
    write_file(profile / "Documents/changed.txt", "before");
    freeze();
    write_file(profile / "Documents/changed.txt", "after, and longer");

    const Path first = backup(&snapshots, true);
    ASSERT_FALSE(first.empty()) << final_text();
    EXPECT_EQ(read_file(documents(first) / "same.txt"), "same");
    EXPECT_EQ(read_file(documents(first) / "changed.txt"), "before");
    EXPECT_NE(final_text().find("The files were read from a shadow copy of the drive"), std::string::npos)
        << final_text();
    EXPECT_EQ(snapshots.taken(), 1);
    EXPECT_EQ(snapshots.alive(), 0);

    // Recorded as the live files: the one unchanged since is linked, the other copied as it is now.
        const Path second = backup(nullptr, false);
    EXPECT_TRUE(fs::equivalent(documents(first) / "same.txt", documents(second) / "same.txt")) << final_text();
    EXPECT_EQ(names_of(documents(second) / "same.txt"), 2U);
    EXPECT_EQ(names_of(documents(second) / "changed.txt"), 1U);
    EXPECT_EQ(read_file(documents(second) / "changed.txt"), "after, and longer");
}

TEST_F(SnapshotBackup, NoSnapshotLeavesTheBackupAsItWouldBeAndSaysWhy) {
    write_file(profile / "Documents/report.txt", "live");
    freeze();
    write_file(profile / "Documents/report.txt", "live, now");
    snapshots.refuse = SnapshotRefusal::no_service;
    const Path set = backup(&snapshots, true);
    EXPECT_EQ(read_file(documents(set) / "report.txt"), "live, now");
    EXPECT_NE(final_text().find("No shadow copy of the drive could be made (this system makes no shadow copy of a "
                                "drive): the files were read as they are."),
              std::string::npos)
        << final_text();
}

// Stopped while it copies: the snapshot goes with the backup.
TEST_F(SnapshotBackup, AStoppedBackupReleasesItsSnapshot) {
    struct StopAtDocuments : RecordingEvents {
        explicit StopAtDocuments(CancelFlag& stop) : stop_(stop) {}
        void set_status(const std::string& text) override {
            RecordingEvents::set_status(text);
            if (text.starts_with("Backing up alice - Documents")) stop_.request();
        }
        CancelFlag& stop_;
    };
    write_file(profile / "Documents/report.txt", "report");
    freeze();
    CancelFlag stop;
    StopAtDocuments stopping(stop);
    EXPECT_FALSE(run_backup_profile({.backup_root = root,
                                     .scope = ProfileScope::current,
                                     .current_user_profile = profile,
                                     .snapshots = &snapshots,
                                     .every_file_from_snapshot = true},
                                    stopping, &stop));
    EXPECT_TRUE(stop.requested());
    EXPECT_EQ(snapshots.taken(), 1);
    EXPECT_EQ(snapshots.alive(), 0);
}

#ifdef _WIN32
// Holds the file open as a mail program holds its mail file: shared with no one.
class Held {
public:
    explicit Held(const Path& file)
        : handle_(CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~Held() { CloseHandle(handle_); }
    bool holding() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

TEST_F(SnapshotBackup, AFileHeldOpenIsCopiedFromTheSnapshotMadeWhenTheBackupMeetsIt) {
    write_file(profile / "Documents/mail.pst", "mail");
    write_file(profile / "Documents/free.txt", "free");
    freeze();
    const Held held(profile / "Documents/mail.pst");
    ASSERT_TRUE(held.holding());

    const Path first = backup(&snapshots, false);
    EXPECT_EQ(read_file(documents(first) / "mail.pst"), "mail");
    EXPECT_EQ(read_file(documents(first) / "free.txt"), "free");
    // Nothing failed: no warning. The file copied again counts once.
    EXPECT_EQ(events.last("info").text, final_text());
    EXPECT_EQ(events.last("progress_text").text.substr(0, 12), "2 of 2 files") << events.last("progress_text").text;
    EXPECT_NE(final_text().find("1 file in use by another program was copied from a shadow copy of the drive"),
              std::string::npos)
        << final_text();
    EXPECT_EQ(snapshots.taken(), 1);
    EXPECT_EQ(snapshots.alive(), 0);

    // Still held, and unchanged: the next backup links it without reading it.
    const Path second = backup(nullptr, false);
    EXPECT_TRUE(fs::equivalent(documents(first) / "mail.pst", documents(second) / "mail.pst"));
}

// The snapshot refused, by the test's provider or by the system's: the file is listed as in
// use, and the final dialog says why it could not be copied.
TEST_F(SnapshotBackup, AHeldFileWithoutASnapshotIsListedWithWhy) {
    write_file(profile / "Documents/mail.pst", "mail");
    freeze();
    const Held held(profile / "Documents/mail.pst");
    ASSERT_TRUE(held.holding());
    snapshots.refuse = SnapshotRefusal::not_elevated;
    const std::unique_ptr<SnapshotProvider> system = system_snapshot_provider();
    struct Case {
        const SnapshotProvider* provider;
        std::string why;
    };
    // Under Wine the system's provider finds no shadow copy service; on Windows it copies the
    // file when the program runs elevated.
    const bool system_copies = !testing::running_under_wine() && platform::is_elevated();
    const std::string system_why = platform::is_elevated() ? "this system makes no shadow copy of a drive"
                                                           : "run as administrator to copy them";
    for (const Case& c : {Case{&snapshots, "run as administrator to copy them"}, Case{system.get(), system_why}}) {
        const Path set = backup(c.provider, false);
        if (c.provider == system.get() && system_copies) {
            EXPECT_EQ(read_file(documents(set) / "mail.pst"), "mail");
            continue;
        }
        EXPECT_FALSE(fs::exists(documents(set) / "mail.pst"));
        EXPECT_NE(final_text().find("1 file in use by another program was not copied: " + c.why + "."),
                  std::string::npos)
            << final_text();
        EXPECT_NE(read_file(set / "backup_manifest.json").find("mail.pst"), std::string::npos);
        // Refused for want of elevation, the window may offer to run elevated.
        const bool unelevated = c.why == "run as administrator to copy them";
        EXPECT_EQ(events.last("held_open").number, unelevated ? 1.0 : 0.0);
    }
}
#endif

}  // namespace
}  // namespace vellmorn
