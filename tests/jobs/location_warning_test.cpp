// The backup question's warning about a location that is no safe place: on a profile's
// drive, or in the temporary folder. Which folders share a drive comes from the test's
// volume facts: every test folder lies on one real drive.

#include "env/volume_facts.h"
#include "jobs/encrypted_files.h"
#include "jobs/location_warning.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmorn {
namespace {

using testing::TempDir;

// Folders below usb are on a drive of their own.
class UsbStick final : public VolumeFactsSource {
public:
    explicit UsbStick(Path usb) : usb_(std::move(usb)) { set_volume_facts_source(this); }
    ~UsbStick() { set_volume_facts_source(nullptr); }
    UsbStick(const UsbStick&) = delete;
    UsbStick& operator=(const UsbStick&) = delete;

    std::optional<VolumeFacts> facts_of(const Path& folder) const override {
        if (!lies_inside(folder, usb_)) return std::nullopt;
        VolumeFacts facts = facts_of_file_system("exFAT");
        facts.serial = 0x5B1C;
        return facts;
    }

private:
    Path usb_;
};

TEST(LocationWarning, ASameDriveOrTemporaryLocationIsSaidAndAStickIsNot) {
    TempDir dir;
    const Path john = dir / "Users/john";
    const Path mary = dir / "D/Users/mary";
    for (const Path& folder : {john, mary, dir / "usb/backups", dir / "temp/backups", dir / "Users/john/backups"}) {
        std::filesystem::create_directories(folder);
    }
    const UsbStick usb(dir / "usb");
    const auto same_drive = [](const Path& location, const Path& profile) {
        std::string text = "Warning: the backup location ";
        return text.append(path_text(location))
            .append(" is on the same drive as ")
            .append(path_text(profile))
            .append(". If that drive fails or is wiped, the backup is lost with it.");
    };
    const std::string in_temp = "Warning: the backup location " + path_text(dir / "temp/backups") +
                                " lies in the temporary folder " + path_text(dir / "temp") +
                                (NATIVE_PATH_STYLE == PathStyle::windows
                                     ? ", which Windows and clean-up tools empty."
                                     : ", which the system and clean-up tools empty.");
    struct Case {
        const char* label;
        Path location;
        std::vector<Path> profiles;
        std::string warning;
    };
    const Case cases[] = {
        {"a USB stick", dir / "usb/backups", {john}, ""},
        {"a USB stick, every profile", dir / "usb/backups", {john, mary}, ""},
        {"inside the profile", dir / "Users/john/backups", {john}, same_drive(dir / "Users/john/backups", john)},
        {"in the temporary folder, on the profile's drive",
         dir / "temp/backups",
         {mary},
         in_temp + "\n" + same_drive(dir / "temp/backups", mary)},
        {"no profile to compare with", dir / "temp/backups", {}, in_temp},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.warning, location_warning(c.location, c.profiles, dir / "temp")) << c.label;
    }
    // Without a temporary folder to compare with, only the drive is said.
    EXPECT_EQ(same_drive(dir / "temp/backups", john), location_warning(dir / "temp/backups", {john}, std::nullopt));
}

// A temporary profile (Windows signs an account in with one when its own cannot be loaded)
// is said before a backup or a restore, known by its name or by the system not listing it
// as the account's; no other profile is, and nothing is on other systems.
TEST(TemporaryProfileWarning, NamesATemporaryProfileOnWindowsOnly) {
    const Path users = path_from_text(NATIVE_PATH_STYLE == PathStyle::windows ? "C:\\Users" : "/home");
    struct Case {
        const char* name;
        bool listed;
        bool temporary;
    };
    for (const Case& c : {Case{"TEMP", true, true}, Case{"temp.CONTOSO.001", true, true},
                          Case{"Temperance", true, false}, Case{"alice", true, false}, Case{"alice", false, true}}) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.listed);
        const Path profile = users / path_from_text(c.name);
        const bool said = NATIVE_PATH_STYLE == PathStyle::windows && c.temporary;
        for (const bool restore : {false, true}) {
            const std::string warning = temporary_profile_warning(profile, c.listed, restore);
            EXPECT_EQ(said, !warning.empty()) << warning;
            if (said) {
                EXPECT_EQ(0u, warning.rfind("Warning: " + path_text(profile) + " is a temporary profile", 0)) << warning;
                EXPECT_NE(std::string::npos, warning.find(restore ? "before restoring" : "before backing up"))
                    << warning;
            }
        }
    }
}

// The backup question asks about encrypted files only when the profiles hold some: the
// search goes through every folder, never through a link, and gives up in time.
TEST(EncryptedFilesSearch, FindsNoneInPlainFilesAndSaysWhenTimeRanOut) {
    TempDir dir;
    testing::write_file(dir / "alice/Documents/deep/down/letter.txt", "plain");
    testing::write_file(dir / "bob/notes.txt", "plain");
    const std::vector<Path> profiles{dir / "alice", dir / "bob", dir / "gone"};
    EXPECT_EQ(EncryptedFiles::none, find_encrypted_files(profiles, std::chrono::seconds(30)));
    EXPECT_EQ(EncryptedFiles::unknown, find_encrypted_files(profiles, std::chrono::seconds(0)));
#ifdef _WIN32
    // Where the system encrypts files (NTFS with EFS), one deep in bob's folders is found.
    // Wine encrypts nothing: there the search is known to find none.
    const Path secret = dir / "bob/private/deep/secret.txt";
    testing::write_file(secret, "secret");
    if (EncryptFileW(secret.c_str()) && (GetFileAttributesW(secret.c_str()) & FILE_ATTRIBUTE_ENCRYPTED) != 0) {
        EXPECT_EQ(EncryptedFiles::some, find_encrypted_files(profiles, std::chrono::seconds(30)));
    }
#endif
}

}  // namespace
}  // namespace vellmorn
