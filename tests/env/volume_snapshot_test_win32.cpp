// The system's shadow copies. A program that is not elevated is refused everywhere. Under
// Wine an elevated one is refused too: Wine has no shadow copy service. On Windows an
// elevated one gets a snapshot of the temporary folder's volume, which shows a file as it
// was when the snapshot was made, shows nothing of other places, and is gone once released.

#include "env/platform.h"
#include "env/volume_snapshot.h"
#include "support/temp_dir.h"
#include "support/wine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <cwctype>
#include <memory>
#include <optional>
#include <string>

namespace vellmorn {
namespace {

// The bytes of the file at path, read by the system's own calls, which take a shadow copy's
// device path as it is; nullopt when the file does not open.
std::optional<std::string> bytes_at(const Path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

// path ("C:\...") with another drive letter in front.
Path with_drive(const Path& path, wchar_t letter) {
    std::wstring text = path.native();
    text[0] = letter;
    return Path(text);
}

void expect_refused(SnapshotRefusal why, const Path& folder) {
    try {
        system_snapshot_provider()->take({folder}, nullptr);
        ADD_FAILURE() << "a snapshot was made";
    } catch (const SnapshotUnavailable& refused) {
        EXPECT_EQ(why, refused.why()) << refused.what();
        EXPECT_NE(nullptr, std::strchr(refused.what(), ' ')) << "no words: " << refused.what();
    }
}

void expect_frozen_until_released(const testing::TempDir& dir) {
    const Path held = dir / "held.txt";
    testing::write_file(held, "as it was");
    std::unique_ptr<VolumeSnapshot> snapshot = system_snapshot_provider()->take({dir.path()}, nullptr);
    const std::optional<Path> frozen = snapshot->frozen(held);
    ASSERT_TRUE(frozen.has_value());
    EXPECT_EQ(0u, frozen->native().rfind(L"\\\\?\\GLOBALROOT\\Device\\", 0)) << path_text(*frozen);

    testing::write_file(held, "changed since, and longer");
    EXPECT_EQ("as it was", bytes_at(*frozen));
    EXPECT_EQ("changed since, and longer", bytes_at(held));
    // The drive letter in another case is the same volume.
    const Path lower = with_drive(held, std::towlower(held.native()[0]));
    EXPECT_EQ("as it was", bytes_at(snapshot->frozen(lower).value_or(Path())));

    // Neither a share nor another drive is on the snapshot's volume.
    EXPECT_EQ(std::nullopt, snapshot->frozen(path_from_text("\\\\server\\share\\held.txt")));
    const wchar_t drive = std::towupper(held.native()[0]);
    EXPECT_EQ(std::nullopt, snapshot->frozen(with_drive(held, drive == L'Z' ? L'A' : drive + 1)));

    snapshot.reset();
    EXPECT_EQ(std::nullopt, bytes_at(*frozen));
}

TEST(VolumeSnapshot, AnElevatedProgramGetsTheTempFolderVolumeFrozenWhereTheSystemHasTheService) {
    testing::TempDir dir;
    if (!platform::is_elevated()) {
        expect_refused(SnapshotRefusal::not_elevated, dir.path());
    } else if (testing::running_under_wine()) {
        // Wine's CreateVssBackupComponentsInternal answers E_NOTIMPL. Going on regardless would
        // reach Wine's VssFreeSnapshotPropertiesInternal, a stub that ends the process.
        expect_refused(SnapshotRefusal::no_service, dir.path());
    } else {
        expect_frozen_until_released(dir);
    }
}

}  // namespace
}  // namespace vellmorn
