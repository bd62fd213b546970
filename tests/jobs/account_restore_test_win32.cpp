// A set of every profile restored onto a PC where one of its accounts has no profile:
// Windows would make that account a profile of another name at its first logon, so the
// restore writes nothing for it and says how to get its files. The accounts are entered
// in Wine's real registry.

#include "env/fs_queries.h"
#include "jobs/jobs.h"
#include "job_fixtures.h"
#include "support/profile_list_entry.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellmorn {
namespace {

using testing::ProfileListEntry;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

TEST(AccountRestore, AProfileWhoseAccountIsNotOnThisPcIsListedAndNotMade) {
    // Outside C:\users, where the system's temporary folder lies.
    TempDir dir(Path(L"C:\\"));
    const Path users = dir / "Profiles";
    write_file(users / "anna/Documents/plan.txt", "anna's plan");
    write_file(users / "bob/Documents/novel.txt", "bob's novel");
    RecordingEvents backup_events;
    ASSERT_TRUE(run_backup_profile({dir / "backups", ProfileScope::all, users / "anna", users}, backup_events));
    const Path set = testing::only_set(dir / "backups");

    // The new PC: anna has signed in there once, bob never.
    std::filesystem::remove_all(users);
    std::filesystem::create_directories(users / "anna");
    const ProfileListEntry anna(L"S-1-5-21-4444-5555-6666-1001", users / "anna");

    RecordingEvents events;
    EXPECT_TRUE(run_restore_profile({set, users / "anna"}, events));

    EXPECT_EQ("anna's plan", testing::read_file(users / "anna/Documents/plan.txt"));
    EXPECT_FALSE(path_exists(users / "bob"));
    const testing::RecordedEvent& end = events.last("warning");
    EXPECT_NE(std::string::npos, end.details.find("no such account on this PC")) << end.details;
    std::string note =
        "bob has no account on this PC, so nothing was restored for it. To restore it onto the "
        "logged-in account, copy its folders from ";
    note.append(path_text(set / "Profiles/bob"))
        .append(
            " into that profile; or sign in to bob's account once, so that Windows makes its profile, and "
            "restore again.");
    EXPECT_NE(std::string::npos, end.text.find(note)) << end.text;
}

}  // namespace
}  // namespace vellmorn
