// A profile whose user moved folders (user-dirs.dirs names them): the window shows where
// they are, and the restore question names the places it will write to.

#include "app/qt_text.h"
#include "test_registry.h"
#include "test_window.h"

#include <QLabel>
#include <QTest>

namespace vellmorn::testing {

// Each test makes a throwaway profile, opens a real window on it and compares the exact text of
// its labels and of the restore question with what the profile's folders call for. The first test
// moves two folders, the second leaves them in place as the counterpart. Both run a backup before
// they click Restore Profile, so there is a set to ask about, and both answer No there, since only
// the wording matters.
class MovedFoldersWindowTest : public QObject {
    Q_OBJECT

private slots:
    void the_window_and_the_restore_question_show_the_moved_folders() {
        TempDir dir;
        const Path profile = dir / "Users/jonas";
        // $HOME goes into the file literally. The texts expected below hold full paths, so the
        // window has to resolve it to this test's profile and not to the home of the user running
        // the tests.
        write_file(profile / ".config/user-dirs.dirs",
                   "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_DESKTOP_DIR=\"$HOME/OneDrive/Desktop\"\n");
        write_file(profile / "Dokumente/brief.txt", "letter");
        TestWindow window(dir / "backups", profile);

        const QString shown = to_qstring("Desktop: " + path_text(profile / "OneDrive/Desktop") +
                                         " (in OneDrive: not backed up)\nDocuments: " +
                                         path_text(profile / "Dokumente"));
        bool folders_shown = false;
        // The whole label is compared, so one label must hold both lines, Desktop first, with
        // nothing before or after them.
        for (const QLabel* label : window.root().findChildren<QLabel*>()) folders_shown |= label->text() == shown;
        QVERIFY2(folders_shown, qPrintable("no label reads: " + shown));

        window.dialogs().yes_no_answers = {true};
        window.click("Backup Profile");
        // The click returns while the backup still runs. The restore may be clicked only once the
        // window is idle again.
        QTRY_VERIFY_WITH_TIMEOUT(!window.main_window().is_busy(), 20000);
        window.dialogs().yes_no_answers = {false};
        window.click("Restore Profile");
        const ShownDialog& question = window.dialogs().shown.back();
        QCOMPARE(question.title, std::string("Start Profile Restore"));
        // What lands in OneDrive's folder is uploaded: the question says so.
        const std::string places = "\nRestore to:\n" + path_text(profile) + "\n    Desktop: " +
                                   path_text(profile / "OneDrive/Desktop") +
                                   " (kept by OneDrive: what is restored there is uploaded to OneDrive)\n    Documents: " +
                                   path_text(profile / "Dokumente") + "\n\n";
        // The line break at the start and the blank line at the end are part of the search, so a
        // further folder in the list would fail it.
        QVERIFY2(question.text.find(places) != std::string::npos, question.text.c_str());
    }

    void folders_at_their_usual_places_add_nothing() {
        TempDir dir;
        const Path profile = dir / "Users/anna";
        write_file(profile / "Documents/a.txt", "a");
        TestWindow window(dir / "backups", profile);
        for (const QLabel* label : window.root().findChildren<QLabel*>()) {
            QVERIFY2(!label->text().startsWith("Documents: "), qPrintable(label->text()));
        }
        // The answers are used in order: true starts the backup, false declines the restore.
        window.dialogs().yes_no_answers = {true, false};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!window.main_window().is_busy(), 20000);
        window.click("Restore Profile");
        // The blank line right after the profile's path shows that no folder line follows it.
        QVERIFY2(window.dialogs().shown.back().text.find("\nRestore to:\n" + path_text(profile) + "\n\n") !=
                     std::string::npos,
                 window.dialogs().shown.back().text.c_str());
    }
};

VELLMORN_WINDOW_TEST(MovedFoldersWindowTest)

}  // namespace vellmorn::testing

#include "moved_folders_window_test_posix.moc"
