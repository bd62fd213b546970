// Where a profile's six folders are on Linux: user-dirs.dirs as xdg-user-dirs writes it, in
// the profile's own .config, or for the user running the program in XDG_CONFIG_HOME.

#include "env/known_folders.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellmorn {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

const KnownFolder& folder_named(const KnownFolders& known, const std::string& name) {
    for (const KnownFolder& folder : known.folders) {
        if (folder.name == name) return folder;
    }
    throw std::logic_error("no folder " + name);
}

TEST(KnownFolders, UserDirsNameLocalizedAndMovedFolders) {
    TempDir dir;
    const Path profile = dir / "jonas";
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
    EXPECT_EQ(moved_folder_lines(known),
              (std::vector<std::string>{"Desktop: " + path_text(profile / "Schreibtisch"),
                                        "Documents: " + path_text(profile / "Meine \"Dokumente\""),
                                        "Pictures: " + path_text(dir / "photos"),
                                        "Downloads: " + path_text(profile / "OneDrive - Contoso/Downloads") +
                                            " (in OneDrive: not backed up)"}));
}

TEST(KnownFolders, WithoutSettingsTheFoldersAreAtTheirUsualNames) {
    TempDir dir;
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
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    std::filesystem::permissions(profile, std::filesystem::perms::all);
    std::filesystem::permissions(profile / ".config", std::filesystem::perms::all);
    const int status = testing::run_unprivileged([&] {
        const KnownFolders known = find_known_folders(profile);
        const bool usual = folder_named(known, "Documents").place == profile / "Documents";
        const bool said = known.unread.size() == 1 &&
                          known.unread[0].starts_with("Where the folders of locked are could not be read (") &&
                          known.unread[0].find("Permission denied") != std::string::npos &&
                          known.unread[0].ends_with("): the folders inside " + path_text(profile) + " were used.");
        return usual && said ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vellmorn
