/*
 * Checks how backup sets are found and ordered under a root folder, and how a chosen restore
 * source is kept, replaced or refused. The tests build real folders in a temporary directory,
 * mostly through make_set, which writes a manifest and then pins the folder's modification time
 * relative to BASE_TIME, so the expected order does not depend on how fast a test runs. Adding an
 * entry to a folder later can move that time, so it has to be pinned after the last such write.
 * The tests of permissions, links and ownership are compiled only off Windows.
 */
#include "backupset/catalogue.h"

#include "backupset/set_layout.h"
#include "backupset/manifest.h"
#include "backupset/manifest_reader.h"
#include "backupset/set_listing.h"
#include "env/errors.h"
#include "support/folder_time.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>

#ifndef _WIN32
#include "support/unprivileged.h"

#include <unistd.h>
#endif

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// A day back keeps the offsets used here, at most 99 seconds, in the past. Whole seconds make
// equal offsets give equal times.
const std::chrono::sys_seconds BASE_TIME =
    std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) - std::chrono::hours(24);

void set_time(const Path& folder, int seconds) {
    testing::set_folder_time(folder, BASE_TIME + std::chrono::seconds(seconds));
}

// A backup set whose folder was last modified `seconds` after BASE_TIME.
Path make_set(const Path& root, std::string_view name, int seconds, std::string_view manifest = "{}") {
    const Path folder = root / path_from_text(name);
    // The root need not exist yet: write_file creates the missing parent folders, which most tests
    // rely on.
    write_file(folder / "backup_manifest.json", manifest);
    // Has to follow the write, because creating the manifest updates the folder's own modification
    // time.
    set_time(folder, seconds);
    return folder;
}

// Keeps the order and any duplicates, so comparing two results also compares their order.
std::vector<std::string> names(const std::vector<Path>& paths) {
    std::vector<std::string> out;
    for (const Path& path : paths) out.push_back(path_name(path));
    return out;
}

TEST(Catalogue, ListsSetsNewestFirst) {
    TempDir temp;
    const Path root = temp / "backups";
    // The times contradict the dates in the names: the set named 2024 is newest at 30, then 2026
    // at 20, then 2025 at 10. An order taken from the names would fail here.
    make_set(root, "profile_backup_2025-01-01_00-00-00", 10);
    make_set(root, "chrome_backup_2024-01-01_00-00-00", 30);
    make_set(root, "all_profiles_backup_2026-01-01_00-00-00", 20);
    // Not sets: a folder without a manifest (an interrupted backup), a file named like
    // a set, and a set inside a folder (only direct children count).
    write_file(root / "profile_backup_2027-01-01_00-00-00/Profiles/data.txt", "x");
    // At 99 this folder would head the list if it were taken for a set.
    set_time(root / "profile_backup_2027-01-01_00-00-00", 99);
    write_file(root / "profile_backup_2028-01-01_00-00-00", "{}");
    make_set(root / "nested", "chrome_backup_2029-01-01_00-00-00", 99);
    // Any entry of the manifest's name counts, whatever it holds.
    fs::create_directories(root / "odd/backup_manifest.json");
    // The lowest time of all, so this folder has to come last.
    set_time(root / "odd", 5);

    const std::vector<Path> backups = get_existing_backups(root);
    EXPECT_EQ((std::vector<std::string>{"chrome_backup_2024-01-01_00-00-00", "all_profiles_backup_2026-01-01_00-00-00",
                                        "profile_backup_2025-01-01_00-00-00", "odd"}),
              names(backups));
    // The results are full paths under the root, not bare names.
    EXPECT_EQ(root / "odd", backups.back());
}

TEST(Catalogue, EqualTimesKeepListingOrder) {
    TempDir temp;
    const Path root = temp / "backups";
    // Five sets share second 7, so the sort has to be stable to leave them as they were found.
    for (const char* name : {"b", "d", "a", "e", "c"}) make_set(root, name, 7);
    make_set(root, "newest", 8);
    std::vector<std::string> listing;
    // The expected order is read from the file system, because directory_iterator promises none.
    // This relies on an unchanged folder being listed the same way twice.
    for (const auto& entry : fs::directory_iterator(root)) {
        if (path_name(entry.path()) != "newest") listing.push_back(path_name(entry.path()));
    }
    listing.insert(listing.begin(), "newest");
    EXPECT_EQ(listing, names(get_existing_backups(root)));
}

TEST(Catalogue, SetsOfOneSecondAreListedByTheirTimes) {
    TempDir temp;
    const Path root = temp / "backups";
    fs::create_directories(root);
    const LocalTime second{2025, 3, 7, 14, 5, 9, 0};
    std::vector<Path> sets;
    // Eleven requests for the same second would collide, so create_backup_set numbers them: index
    // 0 gets the bare name, index 1 would be followed by ever higher suffixes, and index 10 ends
    // in _11.
    for (int i = 0; i < 11; ++i) sets.push_back(create_backup_set(root, PROFILE_BACKUP_PREFIX, second));
    // Made one after the other, each modified later than the one before.
    for (int i = 0; i < 11; ++i) make_set(root, path_name(sets[static_cast<std::size_t>(i)]), i);
    const std::vector<std::string> listed = names(get_existing_backups(root));
    ASSERT_EQ(11u, listed.size());
    // Compared as text, _9 sorts after _11 and would come first. By time, index 10 (_11) leads,
    // then index 9 (_10) and index 8 (_9), with the bare name at index 0 last.
    EXPECT_EQ("profile_backup_2025-03-07_14-05-09_11", listed.front());
    EXPECT_EQ("profile_backup_2025-03-07_14-05-09_10", listed[1]);
    EXPECT_EQ("profile_backup_2025-03-07_14-05-09_9", listed[2]);
    EXPECT_EQ("profile_backup_2025-03-07_14-05-09", listed.back());
}

// A root that does not exist yet simply has no backups, while a file in its place raises an error
// instead of passing for an empty catalogue.
TEST(Catalogue, MissingRootIsEmptyAFileRootFails) {
    TempDir temp;
    EXPECT_TRUE(get_existing_backups(temp / "missing").empty());
    EXPECT_TRUE(get_existing_backups(temp.path()).empty());
    write_file(temp / "file", "x");
    EXPECT_THROW(get_existing_backups(temp / "file"), OsError);
}

#ifndef _WIN32
TEST(Catalogue, UnlistableRootFails) {
    TempDir temp;
    const Path root = temp / "backups";
    make_set(root, "profile_backup_2025-01-01_00-00-00", 1);
    // Nobody gets the read bit, so listing is refused, while the execute bits still let a path
    // inside be reached by name.
    fs::permissions(root, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::others_exec);
    // Root is not bound by permission bits, so the call has to run without privileges. Its outcome
    // comes back as a number: 0 if OsError was thrown, 1 if the listing returned.
    const int status = testing::run_unprivileged([&] {
        try {
            get_existing_backups(root);
        } catch (const OsError&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(0, status);
}

TEST(Catalogue, FollowsLinks) {
    TempDir temp;
    const Path root = temp / "backups";
    make_set(root, "real", 10);
    // Lies outside the root, so it can be found only through the link made next.
    const Path elsewhere = make_set(temp.path(), "elsewhere", 20);
    fs::create_directory_symlink(elsewhere, root / "linked");
    // A manifest entry that is a dangling link still marks a set.
    fs::create_directories(root / "dangling");
    fs::create_symlink(temp / "nowhere", root / "dangling/backup_manifest.json");
    // Pinned after the link is created, since adding that entry changes the folder's time.
    set_time(root / "dangling", 15);
    // A link to a file named like a set is no set.
    write_file(temp / "file", "{}");
    fs::create_symlink(temp / "file", root / "profile_backup_2025-01-01_00-00-00");
    // A link that leads nowhere is skipped and does not make the whole listing fail.
    fs::create_directory_symlink(temp / "nowhere", root / "chrome_backup_2025-01-01_00-00-00");

    // The order follows the times 20, 15 and 10. The linked set appears under the link's name, not
    // as "elsewhere".
    EXPECT_EQ((std::vector<std::string>{"linked", "dangling", "real"}), names(get_existing_backups(root)));
}
#endif

#ifndef _WIN32
// Elevated, a set that another account made (in a location anyone may write to) is no
// default restore source, however new it looks, and the list names who made it.
TEST(Catalogue, ElevatedASetAnotherAccountMadeIsNoDefault) {
    // Giving files to another account, as done below, also takes root.
    if (geteuid() != 0) GTEST_SKIP() << "the rule is for elevated runs";
    TempDir dir;
    const Path root = dir / "backups";
    make_set(root, "profile_backup_2025-01-01_00-00-00", 10);
    const Path planted = make_set(root, "all_profiles_backup_2099-01-01_00-00-00", 20,
                                  R"({"backup_type": "profile", "profile_scope": "all"})");
    // Both the folder and its manifest change hands. The text expected below calls the owner
    // nobody, so id 65534 must have that name on the system running the test.
    for (const Path& path : {planted, planted / "backup_manifest.json"}) {
        ASSERT_EQ(0, lchown(path.c_str(), 65534, 65534)) << path_text(path);
    }
    // The planted set is the newer one, so it would lead the list if its owner did not matter.
    set_time(planted, 20);
    EXPECT_EQ(names(get_existing_backups(root)), std::vector<std::string>{"profile_backup_2025-01-01_00-00-00"});

    // The listing still shows both sets, newest first, so the planted one is at index 0.
    const std::vector<ListedSet> listed = list_backup_sets(root);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_FALSE(listed[0].vouched);
    EXPECT_EQ(state_text(listed[0]), "Complete (made by another account: nobody)");
    // Being vouched for is about who made the set, not whether it can be used: this one has the
    // manifest {} and is reported as unreadable.
    EXPECT_TRUE(listed[1].vouched);
    EXPECT_EQ(state_text(listed[1]), "Manifest unreadable: It names no kind of backup.");
}
#endif

TEST(RestoreSource, RefreshFollowsTheFourCases) {
    TempDir temp;
    const Path newest = make_set(temp.path(), "newest", 2);
    const Path older = make_set(temp.path(), "older", 1);
    // Neither in the list nor newer than the listed sets, so keeping it shows that a selection
    // holds as long as it exists on disk.
    const Path other = make_set(temp / "elsewhere", "chosen", 0);
    const Path gone = temp / "gone";
    // Newest first, the order get_existing_backups returns.
    const std::vector<Path> backups{newest, older};
    struct Case {
        const char* what;
        std::optional<Path> before;
        std::vector<Path> backups;
        std::optional<Path> after;
    };
    const Case cases[] = {
        {"nothing selected: newest", std::nullopt, backups, newest},
        {"selection exists: kept", other, backups, other},
        {"selection exists without backups: kept", other, {}, other},
        {"no backups, nothing selected", std::nullopt, {}, std::nullopt},
        {"no backups, selection gone", gone, {}, std::nullopt},
        {"backups, selection gone: newest", gone, backups, newest},
    };
    for (const Case& c : cases) EXPECT_EQ(c.after, refreshed_restore_source(c.before, c.backups)) << c.what;
}

TEST(RestoreSource, IsBackupSetLooksForTheManifestOnly) {
    TempDir temp;
    // The manifest is not parsed here, so a set with a broken one is still recognised. Judging its
    // content is left to check_restore_source.
    EXPECT_TRUE(is_backup_set(make_set(temp.path(), "set", 0, "not even JSON")));
    fs::create_directories(temp / "empty");
    EXPECT_FALSE(is_backup_set(temp / "empty"));
    EXPECT_FALSE(is_backup_set(temp / "missing"));
    write_file(temp / "file", "x");
    EXPECT_FALSE(is_backup_set(temp / "file"));
}

TEST(RestoreSource, ChecksRunInOrderWithTheirTexts) {
    TempDir temp;
    const Path profile = temp / "profile";
    fs::create_directories(profile);
    // The two good sets go through write_manifest, so the check meets manifests as the program
    // writes them. The faulty ones below are raw text.
    write_manifest(profile, JsonObject{{"backup_type", "profile"}, {"profile_scope", "all"}});
    const Path chrome = temp / "chrome";
    fs::create_directories(chrome);
    write_manifest(chrome, JsonObject{{"backup_type", "chrome_only"}});
    fs::create_directories(temp / "no_manifest");
    write_file(temp / "a_file", "x");
    // The closing brace is missing, so parsing fails. The next one is valid JSON but holds an
    // array at the top, and gets the same text.
    make_set(temp.path(), "garbage", 0, "{\"backup_type\": \"profile\"");
    make_set(temp.path(), "list", 0, "[{\"backup_type\": \"profile\"}]");
    // A type that is missing, null or a number does not count as unreadable. It matches neither
    // kind, so the message is the one for the kind that was asked for.
    make_set(temp.path(), "untyped", 0, "{\"profile_scope\": \"all\"}");
    make_set(temp.path(), "null_type", 0, "{\"backup_type\": null}");
    make_set(temp.path(), "number_type", 0, "{\"backup_type\": 1}");
    make_set(temp.path(), "unscoped", 0, "{\"backup_type\": \"profile\"}");
    make_set(temp.path(), "number_scope", 0, "{\"backup_type\": \"profile\", \"profile_scope\": 2}");

    const std::string select_first = "Please select a valid backup folder first.";
    const std::string not_a_backup = "Selected folder is not a valid backup.";
    const std::string unreadable = "Could not read backup manifest.";
    const std::string not_profile = "Selected backup is not a profile backup.";
    const std::string not_chrome = "Selected backup is not a Chrome-only backup.";
    // Here type is the kind of backup the caller wants to restore, not the kind the folder holds,
    // and a source of nullopt means nothing is selected.
    struct Case {
        std::optional<Path> source;
        std::string_view type;
        std::string text;
    };
    const Case cases[] = {
        {std::nullopt, PROFILE_BACKUP_TYPE, select_first},
        {temp / "gone", CHROME_BACKUP_TYPE, select_first},
        {temp / "a_file", PROFILE_BACKUP_TYPE, select_first},
        {temp / "no_manifest", PROFILE_BACKUP_TYPE, not_a_backup},
        {temp / "garbage", PROFILE_BACKUP_TYPE, unreadable},
        {temp / "list", PROFILE_BACKUP_TYPE, unreadable},
        {chrome, PROFILE_BACKUP_TYPE, not_profile},
        {profile, CHROME_BACKUP_TYPE, not_chrome},
        {temp / "untyped", PROFILE_BACKUP_TYPE, not_profile},
        {temp / "null_type", CHROME_BACKUP_TYPE, not_chrome},
        {temp / "number_type", PROFILE_BACKUP_TYPE, not_profile},
    };
    for (const Case& c : cases) {
        const RestoreCheck check = check_restore_source(c.source, c.type);
        EXPECT_EQ(c.text, check.error_text) << (c.source ? path_text(*c.source) : "none");
        EXPECT_FALSE(check.passed());
    }

    const RestoreCheck good = check_restore_source(profile, PROFILE_BACKUP_TYPE);
    EXPECT_TRUE(good.passed());
    EXPECT_EQ(ProfileScope::all, good.scope);
    // A profile manifest without a scope is accepted and taken as the current profile.
    EXPECT_EQ(ProfileScope::current, check_restore_source(temp / "unscoped", PROFILE_BACKUP_TYPE).scope);
    // A scope of the wrong JSON type is thrown as an error, not returned as error_text, so callers
    // need to handle both.
    EXPECT_THROW(check_restore_source(temp / "number_scope", PROFILE_BACKUP_TYPE), ManifestFieldError);
    EXPECT_TRUE(check_restore_source(chrome, CHROME_BACKUP_TYPE).passed());
}

}  // namespace
}  // namespace vellmorn
