// A backup location's drive is known by its volume's name, and found again by that name
// under the letter the drive has now. The system drive C: stands for a USB stick: Wine
// gives it a volume of its own.

#include "env/drive_volume.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace vellmorn {
namespace {

// A drive letter that no drive has here, as "X:\folder".
std::string path_on_a_missing_drive() {
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Z'; letter >= 'D'; --letter) {
        if ((drives & (1u << (letter - 'A'))) == 0) return std::string(1, letter) + ":\\folder";
    }
    ADD_FAILURE() << "every drive letter is taken";
    return {};
}

TEST(DriveVolume, TheSystemDriveIsKnownByItsVolumeAndFoundByItUnderItsLetter) {
    const std::optional<std::string> volume = drive_volume_of(path_from_text("C:\\some\\folder"));
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(0u, volume->rfind("\\\\?\\Volume{", 0)) << *volume;
    EXPECT_EQ("}\\", volume->substr(volume->size() - 2)) << *volume;
    EXPECT_EQ(volume, drive_volume_of(path_from_text("c:/")));

    EXPECT_EQ(path_from_text("C:\\Backups\\PC"), on_drive_now(*volume, path_from_text("Q:\\Backups\\PC")));
    EXPECT_EQ(path_from_text("C:\\"), on_drive_now(*volume, path_from_text("Q:\\")));
    // A network path has no letter to put the drive's in place of.
    EXPECT_EQ(std::nullopt, on_drive_now(*volume, path_from_text("\\\\server\\share\\x")));
}

TEST(DriveVolume, NoVolumeOffALocalDriveAndNoDriveForAVolumeNotHere) {
    for (const std::string& text : {std::string("\\\\server\\share\\x"), std::string("relative\\folder"),
                                    std::string("C:relative"), path_on_a_missing_drive()}) {
        EXPECT_EQ(std::nullopt, drive_volume_of(path_from_text(text))) << text;
    }
    for (const char* volume : {"\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\", "no volume", ""}) {
        EXPECT_EQ(std::nullopt, on_drive_now(volume, path_from_text("Q:\\Backups\\PC"))) << volume;
    }
}

}  // namespace
}  // namespace vellmorn
