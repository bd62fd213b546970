// The final dialog tells a partial or empty result from a complete one: the warning icon,
// and behind "Show Details..." every file that failed and every item that was missing.

#include "app/message_box_dialogs.h"
#include "app/qt_text.h"
#include "env/fs_queries.h"
#include "test_registry.h"
#include "test_window.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace vellmorn::testing {

namespace fs = std::filesystem;

// Said of a file whose place a folder takes: the folder stays.
const std::string FOLDER_IN_THE_WAY = "a folder stands where the file must go";

// Checks the last dialog of a run from two sides. The first tests run real backups and restores on
// temporary folders, with scripted answers, and compare the recorded dialog with what is on disk
// and in the window. The others open real message boxes, which block until closed, so a timer set
// beforehand reads the box from inside its event loop and then accepts it. What the timer read is
// checked after the call returns.
class FinalDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Of the three files backed up, two are blocked and one is untouched, which gives the figures
    // expected below: 2 files not restored, 0 restored, and 1 already identical with the 5 bytes
    // of "draft".
    void a_restore_that_could_not_write_a_file_warns_and_lists_its_destination() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        write_file(profile / "Documents/report.txt", "draft");
        write_file(profile / "Documents/deep/notes.txt", "notes");
        write_file(profile / "notes.txt", "loose");
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        window.dialogs().yes_no_answers = {true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        const Path set = *main_window.current_restore_path();
        // The backup has to end without a warning, so that the warning checked later can come only
        // from the restore.
        QCOMPARE(window.dialogs().shown.back().kind, std::string("info"));

        // Folders stand where two of the files go back: neither can be written, whoever runs.
        fs::remove(profile / "Documents/deep/notes.txt");
        // The file is removed first because a folder cannot be created at a path where a file
        // stands. The folder inside keeps this one from being empty, so it cannot simply be
        // removed to make room.
        fs::create_directories(profile / "Documents/deep/notes.txt/in the way");
        fs::remove(profile / "notes.txt");
        fs::create_directories(profile / "notes.txt/in the way");
        window.dialogs().yes_no_answers = {true};
        window.click("Restore Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);

        // The summary line names the failed files by their place in the set, while the dialog
        // further down names them by their destination in the profile.
        const std::string source_notes = path_text(set / "Profiles/tester/ProfileFolders/Documents/deep/notes.txt");
        const std::string source_loose = path_text(set / "Profiles/tester/LooseProfileFiles/notes.txt");
        const std::string summary =
            "Done: tester:Documents (partial), tester:Loose Files (partial) | Not present: tester:Desktop, "
            "tester:Pictures, tester:Music, tester:Downloads, tester:Videos | Not copied: " +
            source_notes + ", " + source_loose;
        QCOMPARE(to_qstring(main_window.summary_text()), to_qstring(summary));
        // The whole dialog is compared, details included. The expected text has {time} in place of
        // a duration, so the result does not depend on how fast the restore ran.
        QCOMPARE(window.dialogs().shown.back(),
                 (ShownDialog{"warning", "Restore Finished",
                              "Profile restore completed with problems: 2 files could not be restored.\n\n"
                              "Restored 0 files in {time}. 1 file (5 bytes) was already identical and left as it "
                              "was.\n\nRestored to:\n" +
                                  path_text(profile) +
                                  "\n\nRestored: Documents (in part), loose files (in part).\nNot present: Desktop, "
                                  "Pictures, Music, Downloads, Videos.\nNot restored (2 files):\n" +
                                  path_text(profile / "Documents/deep/notes.txt") + "\n" +
                                  path_text(profile / "notes.txt"),
                              "Could not be written: " + FOLDER_IN_THE_WAY + " (2):\n" +
                                  path_text(profile / "Documents/deep/notes.txt") + "\n" +
                                  path_text(profile / "notes.txt")}));
        QCOMPARE(read_file(profile / "Documents/report.txt"), std::string("draft"));
    }

    void a_backup_that_copied_nothing_warns_and_keeps_the_restore_source_data() {
        QTest::addColumn<bool>("every_profile");
        QTest::addColumn<QString>("result");
        QTest::newRow("the logged-in profile holds nothing")
            << false
            << "Backed up: nothing.\nNot present: Desktop, Documents, Pictures, Music, Downloads, Videos, loose "
               "files, no folders and no loose files.";
        QTest::newRow("no profile on the machine") << true << "Backed up: nothing.";
    }

    // Each row gives a backup with nothing to copy: an empty profile folder, or no profile folder
    // at all. The earlier set is there so that the window has a restore source to keep when the
    // new, empty set is removed.
    void a_backup_that_copied_nothing_warns_and_keeps_the_restore_source() {
        QFETCH(bool, every_profile);
        QFETCH(QString, result);
        TempDir dir;
        // The machine's profiles are the folders beside the logged-in one: without a folder
        // there, it has none.
        if (!every_profile) fs::create_directories(dir / "home/tester");
        make_backup_set(dir / "backups/earlier", manifest_of_type("profile"), 3600);
        TestWindow window(dir / "backups", dir / "home/tester", true);
        MainWindow& main_window = window.main_window();
        if (every_profile) window.click("Every Profile on This Machine");
        window.dialogs().yes_no_answers = {true};

        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        // The empty set is gone, and the dialog says so first.
        QCOMPARE(entries_but_log(dir / "backups"), std::vector<std::string>{"earlier"});
        QCOMPARE(to_qstring(main_window.status_text()), QString("Nothing was copied."));
        const ShownDialog& shown = window.dialogs().shown.back();
        const std::string head = "Nothing was copied. The empty backup folder was removed:\n" +
                                 path_text(dir / "backups" / (every_profile ? "all_profiles_backup_" : "profile_backup_"));
        // Only the start and the end of the text are compared; what stands between them is left
        // open.
        QVERIFY2(shown.text.starts_with(head), shown.text.c_str());
        QVERIFY2(shown.text.ends_with("\n\n" + from_qstring(result)), shown.text.c_str());
        QCOMPARE(shown.kind, std::string("warning"));
        QCOMPARE(shown.title, std::string("Backup Finished"));
        QCOMPARE(shown.details, std::string("Nothing was copied."));
        // Both the path the window holds and the text in its entry must name the earlier set, not
        // the removed one.
        QCOMPARE(main_window.current_restore_path()->native(), (dir / "backups/earlier").native());
        QCOMPARE(main_window.restore_entry()->text(), to_qstring(path_text(dir / "backups/earlier")));
    }

    // The real message boxes: the icon, and the details behind their button.
    void the_message_box_shows_the_icon_and_the_details_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("details");
        QTest::newRow("warning with details")
            << int{QMessageBox::Warning} << "Could not be written (1):\n/home/tester/notes.txt";
        QTest::newRow("information with details") << int{QMessageBox::Information} << "Not present (1):\ntester:Videos";
        QTest::newRow("information without details") << int{QMessageBox::Information} << "";
        QTest::newRow("error with details")
            << int{QMessageBox::Critical} << "Kind: Operating-system error 13\nStep: creating the backup location";
    }

    // The timer is set before the dialog call, because that call returns only when the box is
    // closed. Each row picks the method by its icon, and the row without details expects no
    // details button.
    void the_message_box_shows_the_icon_and_the_details() {
        QFETCH(int, icon);
        QFETCH(QString, details);
        QWidget parent;
        MessageBoxDialogs dialogs(&parent);
        // Empty until the timer has read a box, which tells "never read" apart from a box without
        // an icon.
        std::optional<QMessageBox::Icon> shown_icon;
        QString detailed_text;
        bool has_details_button = false;
        // Runs once the box is up, in its own event loop: reads it, then closes it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            shown_icon = box->icon();
            detailed_text = box->detailedText();
            for (QAbstractButton* button : box->buttons()) {
                has_details_button |= shown_text(*button) == "Show Details...";
            }
            // Ends the box's event loop; without it the show call would not return and the test
            // would hang.
            box->accept();
        });
        if (icon == QMessageBox::Warning) {
            dialogs.show_warning("Restore Finished", "Profile restore completed.", from_qstring(details));
        } else if (icon == QMessageBox::Information) {
            dialogs.show_info("Restore Finished", "Profile restore completed.", from_qstring(details));
        } else {
            dialogs.show_error("Backup Failed", "Profile backup failed.", from_qstring(details));
        }
        QVERIFY(shown_icon);
        QCOMPARE(int{*shown_icon}, icon);
        QCOMPARE(detailed_text, details);
        QCOMPARE(has_details_button, !details.isEmpty());
    }

    // A path in a dialog wraps only after a separator: a name with spaces or dots in it is
    // never cut in two, however narrow the line.
    void a_path_in_a_dialog_breaks_only_between_names() {
        const QString path = "/media/usb stick/profile backups 2026/Important.Documents of Jos\u00e9/"
                             "a-rather-long-file-name-without-any-space-in-it.txt";
        QWidget parent;
        MessageBoxDialogs dialogs(&parent);
        QString shown;
        QFont font;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            shown = box->text();
            for (QLabel* label : box->findChildren<QLabel*>()) {
                // The font is taken from the label that draws the text, so the layout below
                // measures with the widths the dialog really uses.
                if (label->text() == shown) font = label->font();
            }
            box->accept();
        });
        dialogs.show_info("Backup Finished", "Profile backup completed.\n\nSaved to:\n" + from_qstring(path), "");
        // The words before the path hold no slash, so the first one found starts the path; -1, for
        // none, fails the check too.
        const qsizetype at = shown.indexOf(u'/');
        QVERIFY2(at > 0, qPrintable(shown));
        const QString line = shown.mid(at);
        QString visible = line;
        // Takes out the characters that only steer wrapping: the zero-width space allows a break
        // and the word joiner forbids one. The no-break space is visible, so it becomes a plain
        // space instead.
        visible.remove(QChar(0x200B)).remove(QChar(0x2060)).replace(QChar(0x00A0), u' ');
        QCOMPARE(visible, path);
        // Laid out as narrow as the widest name would allow, the lines end only at a separator
        // or inside a name longer than a line can hold.
        QTextLayout layout(line, font);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine text_line = layout.createLine(); text_line.isValid(); text_line = layout.createLine()) {
            // The width must be set before the line's start and length are read, as it decides how
            // much text the line takes.
            text_line.setLineWidth(QFontMetricsF(font).horizontalAdvance("Important.Documents of Jos\u00e9/"));
            // The positions count the invisible characters, so the piece is cut from the raw line
            // and cleaned afterwards. Its size then counts characters of the plain path.
            lines.push_back(line.mid(text_line.textStart(), text_line.textLength())
                                .remove(QChar(0x200B))
                                .remove(QChar(0x2060))
                                .replace(QChar(0x00A0), u' '));
        }
        layout.endLayout();
        const QString drawn = lines.join(u'|');
        // Guards the loop below, which would pass without checking anything if the path fitted on
        // one line.
        QVERIFY2(lines.size() > 3, qPrintable(drawn));
        qsizetype end = 0;
        // The last line is left out: it ends where the path ends, not at a break.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            end += lines[i].size();
            // A long name breaks after each 30 of its characters, counted from its separator.
            const qsizetype name_start = path.lastIndexOf(u'/', end - 1) + 1;
            // The file name starts at character 66 of the path. A line ending after 96 characters
            // does not end at a slash, but 96 - 66 = 30, so the break is allowed; one ending after
            // 90 would fail, as 24 is no multiple of 30.
            QVERIFY2(path[end - 1] == u'/' || (end - name_start) % 30 == 0, qPrintable(drawn));
        }
    }
};

VELLMORN_WINDOW_TEST(FinalDialogTest)

}  // namespace vellmorn::testing

#include "final_dialog_test.moc"
