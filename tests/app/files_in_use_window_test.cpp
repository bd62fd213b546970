// "Copy files that are in use" in the backup question: offered, unticked, where the program
// runs elevated and has snapshots to read from; ticked, the backup reads every file from the
// snapshot. Not elevated, the question offers nothing of it; a file held open is then left
// out, and after the final dialog the window offers a backup run as administrator.

#include "app/window_texts.h"
#include "support/fake_snapshot.h"
#include "test_registry.h"
#include "test_window.h"

#include <QTest>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <memory>

namespace vellmorn::testing {

// Drives a whole backup through the window with dialog answers scripted beforehand, then checks
// both the questions shown and what was copied. The fake snapshots go into the environment before
// the window is built from it, and the test keeps its own pointer to them. The backup goes on
// after the click, so results are read only once the window is no longer busy.
class FilesInUseWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The live file and its frozen copy hold different text, so the text found in the set tells
    // which was read: "as it was" comes from the snapshot, "as it is now" from the profile. The
    // pass without elevation expects no snapshot at all.
    void every_file_is_read_from_the_snapshot_when_ticked() {
        for (const bool elevated : {false, true}) {
            TempDir dir;
            const Path profile = dir / "home/tester";
            const Path frozen = dir / "frozen";
            write_file(profile / "Documents/report.txt", "as it was");
            std::filesystem::create_directories(frozen / "Documents");
            std::filesystem::copy_file(profile / "Documents/report.txt", frozen / "Documents/report.txt");
            // Must come after the copy above: written earlier, this text would be in the frozen
            // folder too, and both passes would copy the same.
            write_file(profile / "Documents/report.txt", "as it is now");
            auto snapshots = std::make_shared<FakeSnapshots>(profile, frozen);
            EnvironmentSources environment = fixed_environment(dir / "backups", profile, elevated);
            environment.snapshots = snapshots;
            TestWindow window(std::move(environment));
            window.dialogs().yes_no_answers = {true};
            // Set in both passes, though without elevation the question has no item to tick and
            // the live text is still expected.
            window.dialogs().tick_answers = {{true}};
            window.click("Backup Profile");
            QTRY_VERIFY_WITH_TIMEOUT(!window.main_window().is_busy(), 20000);

            const ShownDialog& question = window.dialogs().shown.front();
            QCOMPARE(question.title, std::string("Start Profile Backup"));
            QCOMPARE(question.items, elevated ? std::vector<std::string>{COPY_FILES_IN_USE} : std::vector<std::string>{});
            const Path set = *window.main_window().current_restore_path();
            QCOMPARE(read_file(set / "Profiles/tester/ProfileFolders/Documents/report.txt"),
                     std::string(elevated ? "as it was" : "as it is now"));
            QCOMPARE(snapshots->taken(), elevated ? 1 : 0);
            // The one snapshot of the elevated pass must be released by the time the backup has
            // ended.
            QCOMPARE(snapshots->alive(), 0);
        }
    }

#ifdef _WIN32
    // Under Wine a file held open without sharing is a real sharing violation.
    void a_held_file_brings_the_offer_to_run_as_administrator() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        write_file(profile / "Documents/mail.pst", "mail");
        // Share mode 0 refuses other opens of the file while this handle lives, so it is closed
        // only after the backup is over.
        const HANDLE held = CreateFileW((profile / "Documents/mail.pst").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
        auto snapshots = std::make_shared<FakeSnapshots>(profile, dir / "frozen");
        snapshots->refuse = SnapshotRefusal::not_elevated;
        std::vector<std::vector<std::string>> started;
        EnvironmentSources environment = fixed_environment(dir / "backups", profile, false);
        environment.snapshots = snapshots;
        environment.start_elevated = [&](const std::vector<std::string>& arguments) { started.push_back(arguments); };
        TestWindow window(std::move(environment));
        // The first Yes starts the backup, the second accepts the offer after the warning: three
        // dialogs in all.
        window.dialogs().yes_no_answers = {true, true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!window.main_window().is_busy(), 20000);
        CloseHandle(held);

        const std::vector<ShownDialog>& shown = window.dialogs().shown;
        QCOMPARE(shown.size(), std::size_t{3});
        QCOMPARE(shown[1].kind, std::string("warning"));
        QVERIFY(shown[1].text.find("1 file in use by another program was not copied: run as administrator to copy "
                                   "them.") != std::string::npos);
        QCOMPARE(shown[2].title, std::string("Run as Administrator and Copy Them?"));
        const std::vector<std::string> linked_backup{"--backup-profile", "--location", path_text(dir / "backups")};
        QCOMPARE(started, std::vector<std::vector<std::string>>{linked_backup});
    }
#endif
};

VELLMORN_WINDOW_TEST(FilesInUseWindowTest)

}  // namespace vellmorn::testing

#include "files_in_use_window_test.moc"
