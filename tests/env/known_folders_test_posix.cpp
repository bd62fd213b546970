// Where a profile's six folders are on Linux: user-dirs.dirs as xdg-user-dirs writes it, in
// the profile's own .config, or for the user running the program in XDG_CONFIG_HOME.

#include "env/known_folders.h"
#include "jobs/job_fixtures.h"
#include "jobs/jobs.h"
#include "support/recording_events.h"
#include "support/scoped_env.h"
#include "support/system_words.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

namespace vellmorn {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

// The reference points into known, so the caller must keep that object alive while using it. An
// absent name throws, which fails the test at once instead of comparing with a wrong folder.
const KnownFolder& folder_named(const KnownFolders& known, const std::string& name) {
    for (const KnownFolder& folder : known.folders) {
        if (folder.name == name) return folder;
    }
    throw std::logic_error("no folder " + name);
}

TEST(KnownFolders, UserDirsNameLocalizedAndMovedFolders) {
    TempDir dir;
    const Path profile = dir / "jonas";
    // One file holds the cases that matter to the parser: a repeated key, escaped quotes, leading
    // spaces, an absolute path, a bare $HOME and a relative path. $HOME stands for the profile
    // asked about, not for the home of whoever runs the test.
    write_file(profile / ".config/user-dirs.dirs",
               "# This file is written by xdg-user-dirs-update\n"
               "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/Meine \\\"Dokumente\\\"\"\n"  // the last line for a key counts
               "  XDG_PICTURES_DIR=\"" + path_text(dir / "photos") + "\"\n"
               "XDG_MUSIC_DIR=\"$HOME\"\n"                            // turned off
               "XDG_DOWNLOAD_DIR=\"$HOME/OneDrive - Contoso/Downloads\"\n"
               "XDG_VIDEOS_DIR=\"Videos somewhere\"\n");

    const KnownFolders known = find_known_folders(profile);
    EXPECT_FALSE(known.own_user);
    ASSERT_EQ(known.folders.size(), 6u);
    // plain means the folder is at its usual name inside the profile. Music gets there because a
    // bare $HOME turns the setting off, which needs no note. Videos gets there because "Videos
    // somewhere" is refused, and that leaves the single note checked below.
    const struct {
        const char* name;
        Path place;
        bool plain;
        bool in_onedrive;
    } expected[] = {
        {"Desktop", profile / "Schreibtisch", false, false},
        {"Documents", profile / "Meine \"Dokumente\"", false, false},
        {"Pictures", dir / "photos", false, false},
        {"Music", profile / "Music", true, false},
        {"Downloads", profile / "OneDrive - Contoso/Downloads", false, true},
        {"Videos", profile / "Videos", true, false},
    };
    for (const auto& want : expected) {
        SCOPED_TRACE(want.name);
        const KnownFolder& folder = folder_named(known, want.name);
        EXPECT_EQ(folder.place, want.place);
        EXPECT_EQ(folder.plain, want.plain);
        EXPECT_EQ(folder.in_onedrive, want.in_onedrive);
    }
    ASSERT_EQ(known.unread.size(), 1u);
    EXPECT_EQ(known.unread[0], "Where Videos of jonas is could not be read (\"Videos somewhere\" is neither $HOME/... "
                               "nor an absolute path): " + path_text(profile / "Videos") + " was used.");
    // Folders at their usual place give no line, so Music and Videos are missing and four of the
    // six remain, in the order of the folders. The remark in brackets says why a moved folder is
    // left out of a backup.
    EXPECT_EQ(moved_folder_lines(known),
              (std::vector<std::string>{"Desktop: " + path_text(profile / "Schreibtisch"),
                                        "Documents: " + path_text(profile / "Meine \"Dokumente\""),
                                        // Outside the profile and not its user's (root owns it here).
                                        "Pictures: " + path_text(dir / "photos") +
                                            " (its account does not own it: not used)",
                                        "Downloads: " + path_text(profile / "OneDrive - Contoso/Downloads") +
                                            " (in OneDrive: not backed up)"}));
}

TEST(KnownFolders, WithoutSettingsTheFoldersAreAtTheirUsualNames) {
    TempDir dir;
    // The profile folder is never created. Settings that don't exist are the normal case and not a
    // failed read, so no note is expected.
    const KnownFolders known = find_known_folders(dir / "anna");
    EXPECT_TRUE(known.unread.empty());
    for (const KnownFolder& folder : known.folders) {
        EXPECT_TRUE(folder.plain) << folder.name;
        EXPECT_EQ(folder.place, dir / "anna" / folder.name);
    }
}

TEST(KnownFolders, TheRunningUsersSettingsComeFromXdgConfigHome) {
    TempDir dir;
    const Path profile = dir / "me";
    std::filesystem::create_directories(profile);
    // What the profile's own .config says is not what this session uses.
    write_file(profile / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Unused\"\n");
    write_file(dir / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // Naming this profile in USERPROFILE makes it the running user's own, and only then does
    // XDG_CONFIG_HOME count. The two files name different folders, Unused and Dokumente, so the
    // result shows which one was read.
    ScopedEnv user_profile("USERPROFILE", path_text(profile));
    ScopedEnv config("XDG_CONFIG_HOME", path_text(dir / "config"));

    const KnownFolders known = find_known_folders(profile);
    EXPECT_TRUE(known.own_user);
    EXPECT_EQ(folder_named(known, "Documents").place, profile / "Dokumente");
}

TEST(KnownFolders, UnreadableSettingsLeaveTheUsualPlacesAndSaySo) {
    TempDir dir;
    const Path profile = dir / "locked";
    write_file(profile / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    std::filesystem::permissions(profile / ".config/user-dirs.dirs", std::filesystem::perms::none);
    // Every folder on the way is opened to all, so that the refusal comes from the settings file
    // itself and not from a folder above it.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    std::filesystem::permissions(profile, std::filesystem::perms::all);
    std::filesystem::permissions(profile / ".config", std::filesystem::perms::all);
    // Root may read a file whatever its permission bits say, so the lookup has to run without
    // those rights. Its checks are folded into one status, 0 for success, which is compared
    // outside.
    const int status = testing::run_unprivileged([&] {
        const KnownFolders known = find_known_folders(profile);
        const bool usual = folder_named(known, "Documents").place == profile / "Documents";
        // The count comes first in the chain of conditions, so unread[0] is not touched when there
        // is no note.
        const bool said = known.unread.size() == 1 &&
                          known.unread[0].starts_with("Where the folders of locked are could not be read (") &&
                          known.unread[0].find("Permission denied") != std::string::npos &&
                          known.unread[0].ends_with("): the folders inside " + path_text(profile) + " were used.");
        return usual && said ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// Settings that are no small regular file are not read: a pipe is never waited on, another
// profile's link never followed (the running user's own is, as dotfile managers make them,
// but only to a regular file: /dev/zero never ends), a file larger than any settings never
// read whole. The folders stay at their usual places, a note says why, and a backup
// of the profile takes them from there; the test finishing proves that nothing waits.
TEST(KnownFolders, SettingsThatAreNoSmallRegularFileLeaveTheUsualPlaces) {
    // 64 << 10 is 65536 bytes. A file of exactly that size is still read, one of 65537 bytes is
    // refused, and the last two cases stand on either side of that edge.
    constexpr std::size_t LIMIT = std::size_t{64} << 10;
    // Shorter than any size asked for below. A size smaller than this text would wrap around in
    // the unsigned subtraction that works out the padding.
    const std::string moved = "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    // The settings above, then a comment up to size bytes.
    const auto settings_of_size = [&](std::size_t size) { return moved + std::string(size - moved.size(), '#'); };
    struct Case {
        const char* what;
        std::function<void(const Path& file)> make;
        std::string reason;      // what the note says before the file's path; "" when read
        std::string own_reason;  // the same for the running user's own settings
    };
    const std::string not_ordinary =
        "Could not read the folder settings: Not an ordinary file (a pipe, device, socket or folder)";
    // A link that is refused rather than followed is reported as ELOOP, so the expected words are
    // those the system has for that code.
    const std::string through_link =
        "Will not read the folder settings through a link: " + testing::failure_words(ELOOP);
    const std::string too_large = "Could not read the folder settings: The file is too large for what it should hold";
    const Case cases[] = {
        {"a named pipe", [](const Path& file) { ASSERT_EQ(0, mkfifo(file.c_str(), 0644)); }, not_ordinary,
         not_ordinary},
        {"a link to /dev/zero", [](const Path& file) { std::filesystem::create_symlink("/dev/zero", file); },
         through_link, not_ordinary},
        {"a link to a settings file",
         [](const Path& file) {
             // The link's target is relative and so is looked up from the link's own folder, which
             // is where dotfiles is created. The same case therefore works in .config and in
             // XDG_CONFIG_HOME.
             write_file(file.parent_path() / "dotfiles/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
             std::filesystem::create_symlink("dotfiles/user-dirs.dirs", file);
         },
         through_link, ""},
        {"a file one byte over the limit", [&](const Path& file) { write_file(file, settings_of_size(LIMIT + 1)); },
         too_large, too_large},
        {"a file at the limit", [&](const Path& file) { write_file(file, settings_of_size(LIMIT)); }, "", ""},
    };
    // Five cases run twice each, for another profile and for the running user's own. Each run has
    // a fresh TempDir, so no settings or backup set is left over from the one before.
    for (const Case& c : cases) {
        // The settings of another profile, and the running user's from XDG_CONFIG_HOME.
        for (const bool own : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (own ? ", the running user's" : ", another profile's"));
            TempDir dir;
            const Path profile = dir / "jonas";
            const Path config = own ? dir / "config" : profile / ".config";
            // Both folders exist with differently named files, so the list of files backed up
            // shows which of the two was taken for Documents.
            write_file(profile / "Documents/usual.txt", "usual");
            write_file(profile / "Dokumente/moved.txt", "moved");
            std::filesystem::create_directories(config);
            c.make(config / "user-dirs.dirs");
            // Optional, so that the overrides exist only in the running user's runs, yet last to
            // the end of the round: the backup further down looks the folders up again and needs
            // the same variables.
            std::optional<ScopedEnv> user_profile;
            std::optional<ScopedEnv> config_home;
            if (own) {
                user_profile.emplace("USERPROFILE", path_text(profile));
                config_home.emplace("XDG_CONFIG_HOME", path_text(config));
            }

            const KnownFolders known = find_known_folders(profile);
            EXPECT_EQ(known.own_user, own);
            const std::string& reason = own ? c.own_reason : c.reason;
            if (reason.empty()) {
                EXPECT_TRUE(known.unread.empty());
                EXPECT_EQ(folder_named(known, "Documents").place, profile / "Dokumente");
                // With settings that could be read there is no note to look for, so the backup
                // below is made only for refused settings.
                continue;
            }
            const std::string note = "Where the folders of jonas are could not be read (" + reason + ": " +
                                     path_text(config / "user-dirs.dirs") + "): the folders inside " +
                                     path_text(profile) + " were used.";
            // Comparing the whole list also proves that there is one note for the file, and not
            // one for each of the six folders.
            EXPECT_EQ(known.unread, std::vector<std::string>{note});
            EXPECT_EQ(folder_named(known, "Documents").place, profile / "Documents");

            testing::RecordingEvents events;
            // An assertion and not an expectation, since only_set needs the set that a successful
            // backup leaves behind.
            ASSERT_TRUE(run_backup_profile({dir / "backups", ProfileScope::current, profile}, events));
            const Path set = testing::only_set(dir / "backups");
            // moved.txt must not appear: the refused settings may not steer the backup even in
            // part.
            EXPECT_EQ(testing::files_under(set / "Profiles/jonas/ProfileFolders"),
                      std::vector<std::string>{"Documents/usual.txt"});
            // The last info event is searched for the note, not compared with it, since its text
            // may say more than that.
            const std::string finished = events.last("info").text;
            EXPECT_NE(finished.find(note), std::string::npos) << finished;
        }
    }
}

}  // namespace
}  // namespace vellmorn
