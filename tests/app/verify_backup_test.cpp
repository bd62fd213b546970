// Verify Backup: the selected set compared with the profile, its counts in the final
// dialog and the lists behind "Show Details...".

#include "app/qt_text.h"
#include "env/fs_queries.h"
#include "test_registry.h"
#include "test_window.h"

#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace vellmorn::testing {

namespace fs = std::filesystem;

class VerifyBackupTest : public QObject {
    Q_OBJECT

private slots:
    // No set has been selected or made, so the click ends in an error dialog and never starts a
    // job.
    void without_a_set_it_says_so() {
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester");
        window.click("Verify Backup");
        QCOMPARE(window.dialogs().shown,
                 (std::vector<ShownDialog>{{"error", "Error", "Please select a valid backup folder first."}}));
        QVERIFY(!window.main_window().is_busy());
    }

    // Makes a backup, verifies it unchanged, then alters the profile in three ways and verifies
    // again, so that each kind of difference is counted once.
    void it_reports_what_differs_from_the_profile() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        write_file(profile / "Documents/report.txt", "first draft");
        write_file(profile / "Music/song.mp3", "song");
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        ScriptedDialogs& dialogs = window.dialogs();
        // The one answer is for the backup's own question; the verifications that follow need
        // none.
        dialogs.yes_no_answers = {true};
        window.click("Backup Profile");
        // The macro processes events while it waits, which lets the job's results reach the
        // window.
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);

        // Select Backup is never clicked: the backup just finished serves as the selected set.
        window.click("Verify Backup");
        // The click itself marks the window busy, before any further event is processed. Without
        // this check, the wait below could pass with no job started.
        QVERIFY(main_window.is_busy());
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        QVERIFY(main_window.verify_button()->isEnabled());
        const std::string all_same =
            "Identical: 2 | Differ: 0 | Not in backup: 0 | Not in profile: 0 | Could not be read: 0";
        QCOMPARE(dialogs.shown.back(),
                 (ShownDialog{"info", "Verify Finished", "Backup verification completed.\n\n" + all_same}));

        // The backup still holds the old state, so report.txt differs, new.txt is missing from the
        // backup and song.mp3 is missing from the profile. No file is left that is identical.
        write_file(profile / "Documents/report.txt", "second draft");
        write_file(profile / "Documents/new.txt", "new");
        fs::remove(profile / "Music/song.mp3");
        window.click("Verify Backup");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        const std::string summary =
            "Identical: 0 | Differ: 1 | Not in backup: 1 | Not in profile: 1 | Could not be read: 0";
        // The dialog is now a warning with details. Files are listed by their profile paths, even
        // song.mp3, which exists only in the backup by now.
        QCOMPARE(
            dialogs.shown.back(),
            (ShownDialog{"warning", "Verify Finished", "Backup verification completed.\n\n" + summary,
                         "Differ (1):\n" + path_text(profile / "Documents/report.txt") +
                             "\n\nIn the profile, not in the backup (1):\n" + path_text(profile / "Documents/new.txt") +
                             "\n\nIn the backup, not in the profile (1):\n" + path_text(profile / "Music/song.mp3")}));
        QCOMPARE(to_qstring(main_window.summary_text()), to_qstring(summary));
        QCOMPARE(to_qstring(main_window.status_text()), QString("Backup verification completed."));
        QCOMPARE(main_window.progress_percent(), 100.0);
        // Nothing was asked: it writes nothing.
        QCOMPARE(dialogs.shown.size(), std::size_t{4});
    }
};

VELLMORN_WINDOW_TEST(VerifyBackupTest)

}  // namespace vellmorn::testing

#include "verify_backup_test.moc"
