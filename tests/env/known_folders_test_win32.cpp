// Where a profile's six folders are on Windows, read from the registry as another profile's
// are: under HKEY_USERS while its user is logged in, else from its NTUSER.DAT.

#include "env/environment.h"
#include "env/folder_record.h"
#include "env/known_folders.h"
#include "env/owners.h"
#include "env/platform.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <vector>

namespace vellmorn {
namespace {

using testing::TempDir;
using testing::write_file;

constexpr const wchar_t* SHELL_FOLDERS = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Sets a value of the running user's User Shell Folders, and puts Windows' own back after.
class ShellFolderValue {
public:
    ShellFolderValue(const wchar_t* name, const std::wstring& value, const std::wstring& usual)
        : name_(name), usual_(usual) {
        set(value);
    }
    ~ShellFolderValue() { set(usual_); }
    ShellFolderValue(const ShellFolderValue&) = delete;
    ShellFolderValue& operator=(const ShellFolderValue&) = delete;

private:
    void set(const std::wstring& value) {
        const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
        EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, SHELL_FOLDERS, name_, REG_EXPAND_SZ, value.c_str(), bytes),
                  ERROR_SUCCESS);
    }
    const wchar_t* name_;
    std::wstring usual_;
};

// The logged-in user's own keys, read the way another logged-in user's are (Wine cannot log
// in a second user): the profile list gives the user's SID, HKEY_USERS\<SID> the values,
// and %USERPROFILE% is expanded for the profile asked about.
TEST(KnownFoldersRegistry, ALoggedInUsersFoldersAreReadUnderHkeyUsers) {
    const Path profile = get_current_user_profile();
    const ShellFolderValue documents(L"Personal", L"%USERPROFILE%\\Dokumente", L"%USERPROFILE%\\Documents");
    const ShellFolderValue pictures(L"My Pictures", L"D:\\Bilder", L"%USERPROFILE%\\Pictures");
    const ShellFolderValue music(L"My Music", L"%APPDATA%\\Music", L"%USERPROFILE%\\Music");
    // A company's redirection to a network share.
    const ShellFolderValue desktop(L"Desktop", L"\\\\fileserver\\home$\\bob\\Desktop", L"%USERPROFILE%\\Desktop");

    const std::optional<platform::FolderRecord> record = platform::profile_folder_record(profile);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->folders[0].place, Path(L"\\\\fileserver\\home$\\bob\\Desktop"));
    EXPECT_EQ(record->folders[1].place, profile / "Dokumente");
    EXPECT_EQ(record->folders[2].place, Path(L"D:\\Bilder"));
    EXPECT_FALSE(record->folders[3].place.has_value());
    EXPECT_EQ(record->folders[3].unreadable,
              "\"%APPDATA%\\Music\" holds a variable that only its user's own session knows");

    // The running user's own answer, from the system, names the same places.
    const KnownFolders known = find_known_folders(profile);
    EXPECT_TRUE(known.own_user);
    EXPECT_EQ(known.folders[0].place, Path(L"\\\\fileserver\\home$\\bob\\Desktop"));
    EXPECT_FALSE(known.folders[0].plain);
    EXPECT_EQ(known.folders[1].place, profile / "Dokumente");
}

// The running account's security identifier, as the registry names accounts.
std::wstring own_sid() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), size, &size));
    CloseHandle(token);
    LPWSTR text = nullptr;
    EXPECT_TRUE(ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid, &text));
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

// A folder another cloud provider registered as the user's sync root, for the test's length.
class SyncRoot {
public:
    SyncRoot(const std::wstring& sid, const Path& folder)
        : key_(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\SyncRootManager\\Dropbox!" + sid +
               L"!Personal") {
        const std::wstring& value = folder.native();
        EXPECT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, (key_ + L"\\UserSyncRoots").c_str(), sid.c_str(), REG_SZ,
                                  value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    ~SyncRoot() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str()); }
    SyncRoot(const SyncRoot&) = delete;
    SyncRoot& operator=(const SyncRoot&) = delete;

private:
    std::wstring key_;
};

// Documents kept in a Dropbox folder is left to Dropbox as it would be to OneDrive: the
// system's list of sync roots names it, whatever the folder is called.
TEST(KnownFoldersRegistry, AnySyncRootIsTreatedAsOneDrive) {
    TempDir dir;
    const Path profile = get_current_user_profile();
    const Path dropbox = dir / "Dropbox";
    const SyncRoot root(own_sid(), dropbox);
    const ShellFolderValue documents(L"Personal", (dropbox / "Documents").native(), L"%USERPROFILE%\\Documents");

    const std::optional<platform::FolderRecord> record = platform::profile_folder_record(profile);
    ASSERT_TRUE(record.has_value());
    EXPECT_NE(std::find(record->onedrive_roots.begin(), record->onedrive_roots.end(), dropbox),
              record->onedrive_roots.end());
    const KnownFolders known = find_known_folders(profile);
    EXPECT_EQ(known.folders[1].place, dropbox / "Documents");
    EXPECT_TRUE(known.folders[1].in_onedrive);
    EXPECT_FALSE(known.folders[2].in_onedrive);
}

// Another profile's settings lead no job into a folder of the system or of another profile,
// whoever owns it (Wine makes every file the running account's); a folder of its user's own
// elsewhere is taken. The running user's profile stands in for another's: the program is
// told it runs for someone else.
TEST(KnownFoldersRegistry, AnotherProfilesSettingsNameOnlyItsUsersOwnFolders) {
    const TempDir dir(path_from_text(platform::get_env("SystemDrive").value_or("C:") + "\\"));
    std::filesystem::create_directories(dir / "Photos");
    const Path profile = get_current_user_profile();
    const ShellFolderValue documents(L"Personal", L"C:\\windows\\system32\\config", L"%USERPROFILE%\\Documents");
    const ShellFolderValue pictures(L"My Pictures", (dir / "Photos").native(), L"%USERPROFILE%\\Pictures");
    const ShellFolderValue music(L"My Music", L"C:\\ProgramData\\Music", L"%USERPROFILE%\\Music");
    const ShellFolderValue videos(L"My Videos", L"C:\\Users\\Public\\Videos", L"%USERPROFILE%\\Videos");
    const testing::ScopedEnv someone_else("USERPROFILE", path_text(dir / "admin"));

    const KnownFolders known = find_known_folders(profile);
    ASSERT_FALSE(known.own_user);
    for (const auto& [index, disowned] : {std::pair{1, true}, {2, false}, {3, true}, {5, true}}) {
        const KnownFolder& folder = known.folders[static_cast<std::size_t>(index)];
        EXPECT_FALSE(folder.plain) << folder.name;
        EXPECT_EQ(folder.disowned, disowned) << folder.name << ": " << path_text(folder.place);
    }
    EXPECT_FALSE(belongs_to_profile_user(dir / "unlisted", dir / "Photos")) << "a profile no account has owns nothing";
}

TEST(KnownFoldersRegistry, AProfileWithoutSettingsKeepsTheUsualPlaces) {
    TempDir dir;
    const Path profile = dir / "nobody";
    std::filesystem::create_directories(profile);
    EXPECT_FALSE(platform::profile_folder_record(profile).has_value());
    const KnownFolders known = find_known_folders(profile);
    EXPECT_TRUE(known.unread.empty());
    for (const KnownFolder& folder : known.folders) EXPECT_EQ(folder.place, profile / folder.name);
}

// A hive that cannot be loaded (here not a hive at all) leaves the usual places, said so.
TEST(KnownFoldersRegistry, AHiveThatCannotBeReadIsSaid) {
    TempDir dir;
    const Path profile = dir / "broken";
    write_file(profile / "NTUSER.DAT", "not a registry hive");
    const KnownFolders known = find_known_folders(profile);
    ASSERT_EQ(known.unread.size(), 1u);
    EXPECT_TRUE(known.unread[0].starts_with("Where the folders of broken are could not be read (")) << known.unread[0];
    EXPECT_NE(known.unread[0].find("NTUSER.DAT"), std::string::npos) << known.unread[0];
    for (const KnownFolder& folder : known.folders) EXPECT_TRUE(folder.plain);
}

}  // namespace
}  // namespace vellmorn
