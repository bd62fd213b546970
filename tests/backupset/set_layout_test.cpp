/*
 * Checks how backup sets and the profile folders inside them are named, created and recognised. A
 * LocalTime becomes the stamp in a set's name, create_backup_set makes the folder under an
 * existing root, and create_profile_data_folder makes one folder for each profile within a set.
 * Both find a free name by adding a number to a taken one, so the order of calls decides who gets
 * which name, and the tests rely on that order. The private kind of set is checked with
 * others_let_in, which has one version for Windows permission lists and one for POSIX modes.
 */
#include "backupset/local_time.h"
#include "backupset/set_layout.h"
#include "env/errors.h"
#include "support/temp_dir.h"
#ifdef _WIN32
#include "support/wine.h"
#endif

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>
#endif

#include <chrono>
#include <ctime>
#include <string>

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(LocalTime, FormatsStampAndCreated) {
    struct Case {
        LocalTime time;
        const char* stamp;
        const char* created;
    };
    // The stamp drops the microseconds, while created shows them with six digits, and only when
    // they are not zero: 5 becomes .000005. Years are padded to four digits, so 999 gives 0999.
    // The stamp has hyphens where created has colons, as Windows does not allow colons in file
    // names.
    const Case cases[] = {
        {{2025, 3, 7, 14, 5, 9, 0}, "2025-03-07_14-05-09", "2025-03-07T14:05:09"},
        {{2025, 3, 7, 14, 5, 9, 123456}, "2025-03-07_14-05-09", "2025-03-07T14:05:09.123456"},
        {{2024, 12, 31, 23, 59, 59, 5}, "2024-12-31_23-59-59", "2024-12-31T23:59:59.000005"},
        {{999, 1, 1, 0, 0, 0, 999999}, "0999-01-01_00-00-00", "0999-01-01T00:00:00.999999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.stamp, format_folder_stamp(c.time));
        EXPECT_EQ(c.created, format_created(c.time));
    }
}

TEST(LocalTime, NowIsTheLocalClock) {
    // Compared with the C library's local time of the same second; when the second
    // turns over between the readings, either side may match. Read from the same precise
    // clock: std::time may lag it by up to a second (a coarse clock on Linux).
    const auto seconds_now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    // The three readings must stay in this order, so that the time under test lies between the two
    // it is compared with.
    const std::time_t before = seconds_now();
    const LocalTime now = local_now();
    const std::time_t after = seconds_now();
    const auto matches = [&](std::time_t seconds) {
        // localtime returns a pointer to storage shared between calls, so the parts are copied at
        // once. They count years from 1900 and months from 0: March 2025 is held as 125 and 2,
        // hence the additions below.
        const std::tm parts = *std::localtime(&seconds);
        return now.year == parts.tm_year + 1900 && now.month == parts.tm_mon + 1 && now.day == parts.tm_mday &&
               now.hour == parts.tm_hour && now.minute == parts.tm_min && now.second == parts.tm_sec;
    };
    EXPECT_TRUE(matches(before) || matches(after)) << format_created(now);
    EXPECT_GE(now.microsecond, 0);
    EXPECT_LE(now.microsecond, 999999);
}

TEST(SetLayout, NamesSetsByKindAndTime) {
    // The 777 microseconds must leave no trace in the names. Sets of one kind made in the same
    // second therefore start from the same name and need the numbering tested below.
    const LocalTime time{2025, 3, 7, 14, 5, 9, 777};
    EXPECT_EQ("profile_backup_2025-03-07_14-05-09", set_folder_name(PROFILE_BACKUP_PREFIX, time));
    EXPECT_EQ("all_profiles_backup_2025-03-07_14-05-09", set_folder_name(ALL_PROFILES_BACKUP_PREFIX, time));
    EXPECT_EQ("chrome_backup_2025-03-07_14-05-09", set_folder_name(CHROME_BACKUP_PREFIX, time));
}

TEST(SetLayout, CreatesANewSetFolderEveryTime) {
    TempDir temp;
    const LocalTime time{2025, 3, 7, 14, 5, 9, 0};
    fs::create_directories(temp / "new/root");
    const Path set = create_backup_set(temp / "new/root", CHROME_BACKUP_PREFIX, time);
    EXPECT_EQ(temp / "new/root/chrome_backup_2025-03-07_14-05-09", set);
    EXPECT_TRUE(fs::is_directory(set));
    // Backups of one kind within the same second get folders of their own.
    write_file(set / "earlier.txt", "kept");
    // Numbering starts at 2, because the plain name counts as the first. The next call finds both
    // names taken and moves on to _3. The earlier set must keep its content, so a taken folder is
    // never reused.
    const Path second = create_backup_set(temp / "new/root", CHROME_BACKUP_PREFIX, time);
    EXPECT_EQ(temp / "new/root/chrome_backup_2025-03-07_14-05-09_2", second);
    EXPECT_TRUE(fs::is_empty(second));
    EXPECT_EQ("kept", read_file(set / "earlier.txt"));
    EXPECT_EQ(temp / "new/root/chrome_backup_2025-03-07_14-05-09_3",
              create_backup_set(temp / "new/root", CHROME_BACKUP_PREFIX, time));
    // Another kind in the same second keeps the plain name.
    EXPECT_EQ(temp / "new/root/profile_backup_2025-03-07_14-05-09",
              create_backup_set(temp / "new/root", PROFILE_BACKUP_PREFIX, time));

    write_file(temp / "file", "x");
    EXPECT_THROW(create_backup_set(temp / "file", PROFILE_BACKUP_PREFIX, time), OsError);
    // The job makes the root; the set alone is made here.
    EXPECT_THROW(create_backup_set(temp / "no root", PROFILE_BACKUP_PREFIX, time), OsError);
    // A file in the way is passed over like a folder.
    write_file(temp / "root/profile_backup_2025-03-07_14-05-09", "in the way");
    EXPECT_EQ(temp / "root/profile_backup_2025-03-07_14-05-09_2",
              create_backup_set(temp / "root", PROFILE_BACKUP_PREFIX, time));
    EXPECT_EQ("in the way", read_file(temp / "root/profile_backup_2025-03-07_14-05-09"));
}

#ifdef _WIN32
// Who besides the running user, the administrators and the system may open the folder, or
// what lets more in; empty when no one else may.
std::string others_let_in(const Path& folder) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // On success dacl points into the block that descriptor owns, so only the descriptor is freed,
    // and not before the last use of the list.
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
        return "its permissions cannot be read";
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    std::string others;
    // Wine keeps the entries but not the mark that shuts out what the folders above allow.
    const bool protection_kept = !testing::running_under_wine();
    // Without the protected mark the folder also takes on entries from its parents, so its own
    // list would not tell the whole story. That is reported before the entries are looked at.
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision) ||
        (protection_kept && (control & SE_DACL_PROTECTED) == 0)) {
        others = "what the folders above allow";
    } else if (dacl == nullptr) {
        others = "everyone (no list)";
    }
    // Stops at the first finding, including one made above, so a missing list is not followed as a
    // pointer. An empty list differs from a missing one: it lets no one in, and the loop simply
    // does not run.
    for (DWORD i = 0; others.empty() && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        LPSTR sid = nullptr;
        // The SID is stored inside the entry itself, beginning at SidStart, so the address of that
        // field serves as the pointer to it.
        if (!GetAce(dacl, i, &ace) || !ConvertSidToStringSidA(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &sid)) {
            others = "an entry that cannot be read";
            break;
        }
        const std::string who = sid;
        // ConvertSidToStringSidA allocates the text, which the caller must release with LocalFree;
        // it is copied into who first.
        LocalFree(sid);
        // The system, the administrators, or a user's own account.
        if (who != "S-1-5-18" && who != "S-1-5-32-544" && !who.starts_with("S-1-5-21-")) others = who;
    }
    LocalFree(descriptor);
    return others;
}
#else
// Passes mode 0700 alone. The mask keeps the nine permission bits and drops the file type. The
// mode in the message is decimal, so 0755 is reported as "mode 493".
std::string others_let_in(const Path& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return "its permissions cannot be read";
    return (info.st_mode & 0777) == 0700 ? "" : "mode " + std::to_string(info.st_mode & 0777);
}
#endif

TEST(SetLayout, ASetOfEveryUsersFilesIsOpenToItsOwnerOnly) {
    TempDir dir;
    const LocalTime second{2025, 3, 7, 14, 5, 9, 0};
    EXPECT_EQ("", others_let_in(create_backup_set(dir.path(), ALL_PROFILES_BACKUP_PREFIX, second, true)));
    // The counter-check: without the last argument the same call must leave the folder open to
    // others. This shows that the empty answer above is not just a helper that finds nothing.
    EXPECT_NE("", others_let_in(create_backup_set(dir.path(), PROFILE_BACKUP_PREFIX, second)));
}

TEST(SetLayout, EveryProfileGetsADataFolderOfItsOwn) {
    TempDir temp;
    fs::create_directories(temp / "Profiles");
    // In backup order: profile path, data folder.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/John Smith", "John_Smith"},
        {"/home/John_Smith", "John_Smith_2"},
        {"/home/John_Smith_2", "John_Smith_2_2"},
        {"/other/John Smith", "John_Smith_3"},
        {"/home/Ann", "Ann"},
    };
    // Each call sees the folders of the earlier ones. John_Smith is taken by the second profile's
    // turn, so it gets _2. The third is itself called John_Smith_2, now taken, and gets a further
    // _2 at its end. The fourth finds the plain name and _2 in use and gets _3.
    for (const auto& [profile, folder] : cases) {
        const Path data = create_profile_data_folder(temp / "Profiles", path_from_text(profile));
        EXPECT_EQ(temp / "Profiles" / folder, data) << profile;
        EXPECT_TRUE(fs::is_directory(data)) << profile;
    }
    // The parent folder must be there already; it is not created along the way.
    EXPECT_THROW(create_profile_data_folder(temp / "no such set/Profiles", path_from_text("/home/Ann")), OsError);
}

TEST(SetLayout, PlainFolderNames) {
    // A plain name is a single path part that stays inside its parent: not empty, not . or .., and
    // without a separator, even at the end. Spaces, accents and a leading dot are fine. On Windows
    // the backslash separates too, and C:x names a place on a drive.
    const std::pair<const char*, bool> cases[] = {
        {"John_Smith_2", true}, {"Jos\xc3\xa9 Smith", true},
        {".hidden", true},      {"", false},
        {".", false},           {"..", false},
        {"a/b", false},         {"../x", false},
        {"/abs", false},        {"a/", false},
#ifdef _WIN32
        {"a\\b", false},        {"C:x", false},
#endif
    };
    for (const auto& [name, plain] : cases) EXPECT_EQ(plain, is_plain_folder_name(name)) << name;
}

TEST(SetLayout, RecognisesSetFolderNames) {
    // A name must be a known prefix, a full stamp with two-digit parts, and at most an underscore
    // with a number. So _17 passes, while a bare underscore, the word copy, or a month written as
    // 3 does not.
    const std::pair<const char*, bool> cases[] = {
        {"profile_backup_2025-03-07_14-05-09", true},
        {"all_profiles_backup_2025-03-07_14-05-09_2", true},
        {"chrome_backup_2025-03-07_14-05-09_17", true},
        {"profile_backup_2025-03-07_14-05-09_", false},
        {"profile_backup_2025-03-07_14-05-09 copy", false},
        {"profile_backup_2025-03-07", false},
        {"profile_backup_2025-3-07_14-05-09", false},
        {"profile_backup notes", false},
        {"my_backup_2025-03-07_14-05-09", false},
    };
    for (const auto& [name, set] : cases) EXPECT_EQ(set, is_set_folder_name(name)) << name;
}

TEST(SetLayout, SanitizesOnlySpaces) {
    // Only the last part of the path counts, and each space becomes one underscore with no
    // trimming or merging: " a  b " gives _a__b_. Tabs, dots and commas stay. The accented
    // literals are split before the final a because a hex escape would otherwise swallow that
    // letter as another digit.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/John Smith", "John_Smith"},
        {"/home/John_Smith", "John_Smith"},
        {"Users/ a  b ", "_a__b_"},
        {"Users/Jos\xc3\xa9 Mar\xc3\xad"
         "a",
         "Jos\xc3\xa9_Mar\xc3\xad"
         "a"},
        {"Users/tab\there-dot.and,comma", "tab\there-dot.and,comma"},
        {"Users/Ann/", "Ann"},
        {"", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(name, sanitize_profile_folder_name(path_from_text(path))) << path;
}

}  // namespace
}  // namespace vellmorn
