// Deleting backup sets: only the set's folder goes, never what a link in it leads to nor
// what is mounted in it; files hard-linked into a newer set stay there; what cannot be
// deleted is listed and the rest goes.

#include "copy/set_linking.h"
#include "jobs/set_deletion.h"

#include "backupset/set_listing.h"
#include "backupset/set_space.h"
#include "jobs/jobs.h"
#include "jobs/progress_text.h"
#include "jobs/verify.h"
#include "job_fixtures.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "env/listing_seam.h"
#include "support/junction.h"

#include <windows.h>
#else
#include "support/unprivileged.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

// A link to target planted at link: a symbolic link, on Windows a junction (which needs no
// privilege to make).
bool plant_folder_link(const Path& target, const Path& link) {
#ifdef _WIN32
    fs::create_directories(link);
    if (testing::make_junction(link, target)) return true;
    fs::remove(link);
    return false;
#else
    fs::create_directory_symlink(target, link);
    return true;
#endif
}

class SetDeletion : public ::testing::Test {
protected:
    bool delete_sets(const std::vector<Path>& sets, const CancelFlag* cancel = nullptr) {
        events.events.clear();
        return run_delete_sets({sets}, events, cancel);
    }

    // A set of the given name with a manifest and two files.
    Path make_set(std::string_view name) {
        const Path set = root / path_from_text(name);
        write_file(set / "backup_manifest.json", "{\"backup_type\": \"profile\"}");
        write_file(set / "Profiles/alice/ProfileFolders/Documents/a.txt", "a");
        write_file(set / "Profiles/alice/LooseProfileFiles/b.txt", "b");
        return set;
    }

    TempDir dir;
    Path root = dir / "backups";
    RecordingEvents events;
};

TEST_F(SetDeletion, DeletingTheOlderOfTwoLinkedSetsLeavesTheNewerOneWhole) {
    const Path profile = dir / "alice";
    write_file(profile / "Documents/report.txt", "quarterly report");
    write_file(profile / "Pictures/photo.jpg", std::string(5000, 'p'));
    write_file(profile / "notes.txt", "notes");
    RecordingEvents backup_events;
    ASSERT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, backup_events));
    ASSERT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, backup_events));
    const std::vector<ListedSet> sets = list_backup_sets(root);
    ASSERT_EQ(2u, sets.size());
    const Path newer = sets[0].folder;
    const Path older = sets[1].folder;
    // The second backup linked every file to the first one's: only the manifest and the
    // record of the files are the older set's own.
    const std::uint64_t own_size =
        fs::file_size(older / "backup_manifest.json") + fs::file_size(older / path_from_text(FILE_RECORD_NAME));
    ASSERT_EQ(own_size, measure_set(older).bytes_only_here);

    ASSERT_TRUE(delete_sets({older}));
    EXPECT_FALSE(fs::exists(older));
    EXPECT_EQ("Delete Finished|Backup deletion completed.\n\nDeleted 5 files, which freed " + size_text(own_size) +
                  " of the " + size_text(own_size + 16 + 5000 + 5) +
                  " they took (the rest is shared with other backups), in {time}.\n\nDeleted: " + path_name(older),
              events.last("info").text);
    EXPECT_EQ(measure_set(newer).bytes, measure_set(newer).bytes_only_here);
    RecordingEvents verify_events;
    Comparison result;
    ASSERT_TRUE(run_verify_backup({newer, profile}, verify_events, result));
    EXPECT_TRUE(covers_profile(result));
    EXPECT_EQ(3u, result.identical);
}

TEST_F(SetDeletion, ALinkInTheSetGoesAndWhatItLeadsToStays) {
    const Path set = make_set("profile_backup_2025-03-07_14-05-09");
    write_file(dir / "outside/precious.txt", "precious");
    if (!plant_folder_link(dir / "outside", set / "Profiles/alice/ProfileFolders/Documents/planted")) {
        GTEST_SKIP() << "links to folders cannot be made here";
    }
#ifndef _WIN32
    fs::create_symlink(dir / "outside/precious.txt", set / "Profiles/alice/LooseProfileFiles/planted.txt");
#endif
    ASSERT_TRUE(delete_sets({set}));
    EXPECT_FALSE(fs::exists(set));
    EXPECT_EQ("precious", read_file(dir / "outside/precious.txt"));
    EXPECT_EQ("info", events.events[events.events.size() - 2].name);
}

// A read-only file goes as well, as a backup keeps one read-only.
TEST_F(SetDeletion, WhatCannotBeDeletedIsListedAndTheRestGoes) {
    const Path set = make_set("profile_backup_2025-03-07_14-05-09");
    const Path read_only = set / "Profiles/alice/ProfileFolders/Pictures/photo.jpg";
    write_file(read_only, "photo");
#ifdef _WIN32
    ASSERT_TRUE(SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
#else
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#endif
    const Path stuck = set / "Profiles/alice/ProfileFolders/Documents/Projects/open.docx";
    write_file(stuck, "open");
    const auto check = [&] {
        if (!delete_sets({set})) return 1;
        const testing::RecordedEvent warning = events.last("warning");
        if (warning.text.find("Delete Finished|Backup deletion completed with problems: 1 file could not be "
                              "deleted.") != 0) {
            return 2;
        }
#ifdef _WIN32
        const std::string reason = "in use by another program";
#else
        const std::string reason = "access denied";
#endif
        return warning.details == "Could not be deleted: " + reason + " (1):\n" + path_text(stuck) ? 0 : 3;
    };
#ifdef _WIN32
    // Another program holding the file with no sharing makes it a real sharing violation.
    const HANDLE held =
        CreateFileW(stuck.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    const int status = check();
    CloseHandle(held);
#else
    // Every folder of the set open to the unprivileged user but the one holding the file.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::all);
    }
    fs::permissions(root, fs::perms::all);
    fs::permissions(stuck.parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
    const int status = testing::run_unprivileged(check);
#endif
    EXPECT_EQ(0, status);
    EXPECT_EQ(std::vector<std::string>{"Profiles/alice/ProfileFolders/Documents/Projects/open.docx"},
              testing::files_under(set));
}

#ifndef _WIN32
// A mount made for one test, gone again when the test ends, however it ends.
class Mount {
public:
    // source bound on target, or a tmpfs drive of its own when source is empty; error tells
    // why it could not be mounted.
    Mount(const Path& source, const Path& target) : target_(target) {
        const int made = source.empty() ? mount("vellmorn-test", target.c_str(), "tmpfs", 0, "size=1m")
                                        : mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr);
        if (made != 0) error = std::strerror(errno);
    }
    ~Mount() {
        if (error.empty()) umount2(target_.c_str(), MNT_DETACH);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    std::string error;

private:
    Path target_;
};

// What another drive, or a folder or file from elsewhere, mounted in a set holds stays as
// it is: the removal does not go into it, names it with why, and deletes the rest.
TEST_F(SetDeletion, WhatIsMountedInTheSetStaysWholeAndTheRestGoes) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    struct Case {
        const char* set;
        std::string source;  // relative to dir; empty for a tmpfs drive
        bool file;
    };
    const Case cases[] = {
        // A folder from elsewhere on the same file system: the same device, another mount.
        {"profile_backup_2025-03-07_14-05-09", "elsewhere", false},
        {"profile_backup_2025-03-08_14-05-09", "", false},
        {"profile_backup_2025-03-09_14-05-09", "elsewhere/kept.txt", true},
    };
    write_file(dir / "elsewhere/kept.txt", "kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const Path set = make_set(c.set);
        const Path target = set / "Profiles/alice/ProfileFolders/Documents/mounted";
        if (c.file) {
            write_file(target, "");
        } else {
            fs::create_directories(target);
        }
        const Mount mounted(c.source.empty() ? Path() : dir / c.source, target);
        if (!mounted.error.empty()) GTEST_SKIP() << "cannot mount here: " << mounted.error;
        if (c.source.empty()) write_file(target / "kept.txt", "kept");

        ASSERT_TRUE(delete_sets({set}));
        const testing::RecordedEvent warning = events.last("warning");
        EXPECT_NE(std::string::npos, warning.text.find(std::string(c.set) + " could not be deleted completely."))
            << warning.text;
        EXPECT_EQ("Could not be deleted: another drive is mounted here; not removed (1):\n" + path_text(target),
                  warning.details);
        const std::string kept = c.file ? "Profiles/alice/ProfileFolders/Documents/mounted"
                                        : "Profiles/alice/ProfileFolders/Documents/mounted/kept.txt";
        EXPECT_EQ(std::vector<std::string>{kept}, testing::files_under(set));
        EXPECT_EQ("kept", read_file(set / kept));
    }
    EXPECT_EQ("kept", read_file(dir / "elsewhere/kept.txt"));
    EXPECT_EQ(std::vector<std::string>{"kept.txt"}, testing::files_under(dir / "elsewhere"));
}
#endif

#ifdef _WIN32
class ListingAdditions {
public:
    ListingAdditions() { platform::clear_listing_additions(); }
    ~ListingAdditions() { platform::clear_listing_additions(); }
    ListingAdditions(const ListingAdditions&) = delete;
    ListingAdditions& operator=(const ListingAdditions&) = delete;
};

// Wine lists a Unix link to a folder, and a folder another Unix drive is mounted on, as a
// reparse point without a tag, which Windows never lists: the deletion does not go into such
// a folder (here a plain one listed so), and what it holds stays.
TEST_F(SetDeletion, AFolderListedAsAReparsePointWithoutATagIsNotEntered) {
    const ListingAdditions additions;
    const Path set = make_set("profile_backup_2025-03-07_14-05-09");
    write_file(set / "Profiles/alice/ProfileFolders/Documents/planted/inside.txt", "inside");
    platform::add_to_listing(Path(L"planted"), {FILE_ATTRIBUTE_REPARSE_POINT, 0});
    ASSERT_TRUE(delete_sets({set}));
    EXPECT_NE(std::string::npos,
              events.last("warning").text.find("profile_backup_2025-03-07_14-05-09 could not be deleted completely."));
    EXPECT_EQ(std::vector<std::string>{"Profiles/alice/ProfileFolders/Documents/planted/inside.txt"},
              testing::files_under(set));
}
#endif

TEST_F(SetDeletion, RefusesWhatIsNoBackupAndDeletesNothing) {
    const Path set = make_set("profile_backup_2025-03-07_14-05-09");
    write_file(dir / "photos/beach.jpg", "beach");
    struct Refused {
        Path folder;
        std::string error;
    };
    std::vector<Refused> cases{
        {dir / "photos", "This folder is not a backup: it has neither a manifest nor a backup's name: "},
        {root / "profile_backup_2025-01-01_00-00-00", "There is no backup folder here: "},
    };
    // Where a link to a folder can be made (not under Wine), one named as a set.
    const Path link = root / "profile_backup_2025-03-08_00-00-00";
    if (plant_folder_link(set, link)) cases.push_back({link, "This is a link, which is never followed: "});
    for (const Refused& refused : cases) {
        EXPECT_FALSE(delete_sets({set, refused.folder}));
        EXPECT_EQ("Delete Failed|Backup deletion failed.\n\n" + refused.error + path_text(refused.folder),
                  events.last("error").text);
        EXPECT_EQ(3u, testing::files_under(set).size()) << path_text(refused.folder);
    }
    EXPECT_EQ("beach", read_file(dir / "photos/beach.jpg"));
}

// Stops once the status line names the set to stop in.
class StoppingEvents : public RecordingEvents {
public:
    StoppingEvents(std::string status, CancelFlag& cancel) : status_(std::move(status)), cancel_(cancel) {}
    void set_status(const std::string& text) override {
        RecordingEvents::set_status(text);
        if (text == status_) cancel_.request();
    }

private:
    std::string status_;
    CancelFlag& cancel_;
};

TEST_F(SetDeletion, AStopLeavesTheSetUnderWayWithoutItsManifest) {
    const Path first = make_set("profile_backup_2025-03-07_14-05-09");
    const Path second = make_set("profile_backup_2025-03-08_14-05-09");
    const Path third = make_set("profile_backup_2025-03-09_14-05-09");
    CancelFlag cancel;
    StoppingEvents stopping("Deleting profile_backup_2025-03-08_14-05-09...", cancel);
    EXPECT_FALSE(run_delete_sets({{first, second, third}}, stopping, &cancel));
    EXPECT_EQ(
        "Deletion Cancelled|Deletion cancelled\n\nDeleted: profile_backup_2025-03-07_14-05-09\n"
        "Stopped part-way: profile_backup_2025-03-08_14-05-09\nNot deleted: profile_backup_2025-03-09_14-05-09"
        "\n\nWhat stays of a backup stopped part-way has no manifest and is no longer a backup; delete it again "
        "to remove the rest.",
        stopping.last("warning").text);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(SetState::incomplete, list_backup_sets(root).at(1).state);
    EXPECT_EQ(2u, testing::files_under(second).size());
    EXPECT_EQ(3u, testing::files_under(third).size());
}

}  // namespace
}  // namespace vellmorn
