// The backup sets of a location as the Backups dialog and `vellmorn-run list` show them:
// kind, time, profiles, state, files and sizes, and the space only each set uses when hard
// links share files between sets.

#include "backupset/set_listing.h"

#include "backupset/manifest.h"
#include "backupset/set_pruning.h"
#include "backupset/set_space.h"
#include "env/errors.h"
#include "support/system_words.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <utility>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

constexpr LocalTime MADE{.year = 2025, .month = 3, .day = 7, .hour = 14, .minute = 5, .second = 9};

void write_profile_set(const Path& set, ProfileScope scope, const std::vector<std::string>& names,
                       const std::vector<std::string>& folders = {}, const std::vector<std::string>& not_copied = {}) {
    ProfileManifest manifest{
        .profile_scope = scope, .created = MADE, .source_profiles = {}, .locked_files = not_copied};
    for (const std::string& name : names) {
        manifest.source_profiles.push_back({.profile_name = name,
                                            .profile_path = "/home/" + name,
                                            .included_profile_folders = folders,
                                            .included_loose_files = {}});
    }
    fs::create_directories(set);
    write_manifest(set, manifest_json(manifest));
}

struct Row {
    std::string name;
    SetKind kind;
    std::string time;
    std::vector<std::string> profiles;
    std::string state;
};

// A location with a set of each kind, a set a killed backup left, a damaged manifest, and
// folders that are no sets; newest first, by the time each records or its name tells.
TEST(SetListing, ListsEverySetWithItsKindTimeProfilesAndState) {
    TempDir temp;
    const Path root = temp / "backups";
    write_profile_set(root / "profile_backup_2025-03-07_14-05-09", ProfileScope::current, {"alice"});
    write_profile_set(root / "all_profiles_backup_2025-03-07_14-05-20", ProfileScope::all, {"alice", "bob"}, {},
                      {"/home/alice/Documents/held.pst", "/home/bob/notes.txt"});
    // Renamed by hand: the manifest tells what it is and when it was made.
    write_profile_set(root / "before the move", ProfileScope::current, {"carol"});
    const Path chrome = root / "chrome_backup_2025-03-09_08-00-00";
    fs::create_directories(chrome / "ChromeUserData");
    // It lost a folder its manifest lists.
    const Path lost = root / "profile_backup_2025-03-08_10-00-00";
    write_profile_set(lost, ProfileScope::current, {"dave"}, {"Desktop", "Documents"});
    fs::create_directories(lost / "Profiles/dave/ProfileFolders/Desktop");
    write_manifest(chrome, manifest_json(ChromeManifest{.created = {.year = 2025, .month = 3, .day = 9, .hour = 8},
                                                        .user_profile = "/home/alice",
                                                        .locked_files = {},
                                                        .chrome_excluded_dir_names = {},
                                                        .chrome_excluded_file_names = {},
                                                        .chrome_excluded_file_extensions = {}}));
    write_file(root / "profile_backup_2025-03-10_09-00-00/Profiles/alice/ProfileFolders/Documents/a.txt", "a");
    write_file(root / "chrome_backup_2025-03-01_10-00-00/backup_manifest.json", "{\"backup_type\": ");
    write_file(root / "all_profiles_backup_2025-02-01_10-00-00/backup_manifest.json", "{\"backup_type\": \"disk\"}");
    // No sets: a folder of another name, a file with a set's name, a link to a set.
    write_file(root / "holiday photos/beach.jpg", "jpg");
    write_file(root / "profile_backup_2025-03-11_00-00-00", "a file");
#ifndef _WIN32
    fs::create_directory_symlink(root / "profile_backup_2025-03-07_14-05-09",
                                 root / "profile_backup_2025-03-12_00-00-00");
#endif

    const std::vector<ListedSet> sets = list_backup_sets(root);
    const std::vector<Row> expected{
        {"profile_backup_2025-03-10_09-00-00",
         SetKind::current_profile,
         "2025-03-10 09:00:00",
         {},
         "Incomplete (cannot be restored)"},
        {"chrome_backup_2025-03-09_08-00-00", SetKind::chrome, "2025-03-09 08:00:00", {"alice"}, "Complete"},
        // The time in a set's name is its time, though its manifest was written later.
        {"profile_backup_2025-03-08_10-00-00",
         SetKind::current_profile,
         "2025-03-08 10:00:00",
         {"dave"},
         "Damaged (missing: dave: Documents)"},
        {"all_profiles_backup_2025-03-07_14-05-20",
         SetKind::all_profiles,
         "2025-03-07 14:05:20",
         {"alice", "bob"},
         "Complete, 2 files not copied"},
        // Both made at MADE, one by its name, one by its manifest: the names decide.
        {"profile_backup_2025-03-07_14-05-09", SetKind::current_profile, "2025-03-07 14:05:09", {"alice"}, "Complete"},
        {"before the move", SetKind::current_profile, "2025-03-07 14:05:09", {"carol"}, "Complete"},
        {"chrome_backup_2025-03-01_10-00-00",
         SetKind::chrome,
         "2025-03-01 10:00:00",
         {},
         "Manifest unreadable: Invalid JSON: unexpected end of text at byte 16"},
        {"all_profiles_backup_2025-02-01_10-00-00",
         SetKind::all_profiles,
         "2025-02-01 10:00:00",
         {},
         "Manifest unreadable: It names a kind of backup this program does not make: disk"},
    };
    ASSERT_EQ(expected.size(), sets.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].name, sets[i].name());
        EXPECT_EQ(expected[i].kind, sets[i].kind);
        EXPECT_EQ(expected[i].time, sets[i].time);
        EXPECT_EQ(expected[i].profiles, sets[i].profiles);
        EXPECT_EQ(expected[i].state, state_text(sets[i]));
        EXPECT_EQ((root / path_from_text(expected[i].name)).native(), sets[i].folder.native());
    }
    EXPECT_TRUE(list_backup_sets(temp / "nowhere").empty());
}

// A manifest is read only as a regular file no larger than any manifest a backup writes: a
// pipe in its place is not waited on, a link (to /dev/zero, say) not followed, a larger
// file not read whole. Each such set lists as unreadable and says why; the test finishing
// proves that nothing waits.
TEST(SetListing, AManifestIsReadOnlyAsARegularFileOfAManifestsSize) {
    constexpr std::uintmax_t LIMIT = std::uintmax_t{64} << 20;
    TempDir temp;
    const Path root = temp / "backups";
    const auto manifest_of = [&](const char* set) { return root / set / "backup_manifest.json"; };
    // A manifest followed by blanks up to the limit still reads; one byte more does not.
    write_profile_set(root / "profile_backup_2025-03-01_10-00-00", ProfileScope::current, {"alice"});
    const Path at_limit = manifest_of("profile_backup_2025-03-01_10-00-00");
    std::ofstream(at_limit, std::ios::binary | std::ios::app) << std::string(LIMIT - fs::file_size(at_limit), ' ');
    ASSERT_EQ(LIMIT, fs::file_size(at_limit));
    write_profile_set(root / "profile_backup_2025-03-02_10-00-00", ProfileScope::current, {"alice"});
    fs::resize_file(manifest_of("profile_backup_2025-03-02_10-00-00"), LIMIT + 1);
#ifndef _WIN32
    fs::create_directories(root / "profile_backup_2025-03-03_10-00-00");
    ASSERT_EQ(0, mkfifo(manifest_of("profile_backup_2025-03-03_10-00-00").c_str(), 0644));
    fs::create_directories(root / "profile_backup_2025-03-04_10-00-00");
    fs::create_symlink("/dev/zero", manifest_of("profile_backup_2025-03-04_10-00-00"));
#endif

    // Newest first, by the times in their names.
    const std::vector<std::pair<std::string, std::string>> expected{
#ifndef _WIN32
        {"profile_backup_2025-03-04_10-00-00",
         "Manifest unreadable: Will not read the manifest through a link: " + testing::failure_words(ELOOP) + ": " +
             path_text(manifest_of("profile_backup_2025-03-04_10-00-00"))},
        {"profile_backup_2025-03-03_10-00-00",
         "Manifest unreadable: Could not read file: Not an ordinary file (a pipe, device, socket or folder): " +
             path_text(manifest_of("profile_backup_2025-03-03_10-00-00"))},
#endif
        {"profile_backup_2025-03-02_10-00-00",
         "Manifest unreadable: Could not read file: The file is too large for what it should hold: " +
             path_text(manifest_of("profile_backup_2025-03-02_10-00-00"))},
        {"profile_backup_2025-03-01_10-00-00", "Complete"},
    };
    std::vector<std::pair<std::string, std::string>> listed;
    for (const ListedSet& set : list_backup_sets(root)) listed.emplace_back(set.name(), state_text(set));
    EXPECT_EQ(expected, listed);
}

// Two sets of which the newer hard-links an unchanged file of the older, as linked sets do:
// each frees only what no other set shares. A file with two names in one set counts once,
// and only here; a file with a name outside every set is not only here.
TEST(SetSpace, CountsWhatOnlyEachSetUses) {
    TempDir temp;
    const Path older = temp / "backups/profile_backup_2025-03-07_14-05-09";
    const Path newer = temp / "backups/profile_backup_2025-03-08_14-05-09";
    const std::string unchanged(1000, 'u');
    write_file(older / "Documents/unchanged.bin", unchanged);
    write_file(older / "Documents/draft.txt", "first draft");
    write_file(older / "Documents/twice.txt", "two names, one set");
    fs::create_hard_link(older / "Documents/twice.txt", older / "Documents/twice again.txt");
    write_file(temp / "elsewhere/kept.txt", "also outside");
    fs::create_hard_link(temp / "elsewhere/kept.txt", older / "kept.txt");
    fs::create_directories(newer / "Documents");
    fs::create_hard_link(older / "Documents/unchanged.bin", newer / "Documents/unchanged.bin");
    write_file(newer / "Documents/draft.txt", "second draft!");

    const std::uint64_t twice = std::string("two names, one set").size();
    const std::uint64_t kept = std::string("also outside").size();
    EXPECT_EQ((SetSpace{.files = 5, .bytes = 1000 + 11 + twice + kept, .bytes_only_here = 11 + twice}),
              measure_set(older));
    EXPECT_EQ((SetSpace{.files = 2, .bytes = 1000 + 13, .bytes_only_here = 13}), measure_set(newer));

    // Once the older set is gone, the newer one alone holds the unchanged file.
    fs::remove_all(older);
    EXPECT_EQ((SetSpace{.files = 2, .bytes = 1013, .bytes_only_here = 1013}), measure_set(newer));
    EXPECT_EQ(unchanged, testing::read_file(newer / "Documents/unchanged.bin"));
}

TEST(SetSpace, AFolderThatCannotBeReadFailsTheCount) {
    TempDir temp;
    EXPECT_THROW(measure_set(temp / "missing"), OsError);
}

TEST(SetPruning, OffersTheOlderCompleteSetsOfEachKind) {
    const auto set = [](std::string name, SetKind kind, SetState state = SetState::complete) {
        return ListedSet{.folder = path_from_text(name), .kind = kind, .time = "", .profiles = {}, .state = state};
    };
    const std::vector<ListedSet> listed{
        set("p4", SetKind::current_profile),
        set("c2", SetKind::chrome),
        set("p3", SetKind::current_profile, SetState::incomplete),
        set("a1", SetKind::all_profiles),
        set("p2", SetKind::current_profile),
        set("c1", SetKind::chrome),
        set("p1", SetKind::current_profile),
        set("x1", SetKind::unknown, SetState::unreadable),
    };
    const auto names = [&](std::size_t keep) {
        std::vector<std::string> out;
        for (const std::size_t older : sets_beyond_newest(listed, keep)) out.push_back(listed[older].name());
        return out;
    };
    EXPECT_EQ((std::vector<std::string>{"p2", "c1", "p1"}), names(1));
    EXPECT_EQ((std::vector<std::string>{"p1"}), names(2));
    EXPECT_EQ((std::vector<std::string>{}), names(3));
}

}  // namespace
}  // namespace vellmorn
