// The final dialog tells a partial or empty result from a complete one: the warning icon,
// and behind "Show Details..." every file that failed and every item that was missing.

#include "app/message_box_dialogs.h"
#include "app/qt_text.h"
#include "env/fs_queries.h"
#include "test_registry.h"
#include "test_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace vellmorn::testing {

namespace fs = std::filesystem;

namespace {

const std::string MISSING_FIVE =
    "Not present (5):\ntester:Desktop\ntester:Pictures\ntester:Music\ntester:Downloads\ntester:Videos";

// The names in a folder, sorted.
std::vector<std::string> entries_of(const Path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(path_name(entry.path()));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Said of a file whose place a folder takes: the folder stays.
const std::string FOLDER_IN_THE_WAY = "a folder stands where the file must go";

class FinalDialogTest : public QObject {
    Q_OBJECT

private slots:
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
        QCOMPARE(window.dialogs().shown.back().kind, std::string("info"));

        // Folders stand where two of the files go back: neither can be written, whoever runs.
        fs::remove(profile / "Documents/deep/notes.txt");
        fs::create_directories(profile / "Documents/deep/notes.txt/in the way");
        fs::remove(profile / "notes.txt");
        fs::create_directories(profile / "notes.txt/in the way");
        window.dialogs().yes_no_answers = {true};
        window.click("Restore Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);

        const std::string source_notes = path_text(set / "Profiles/tester/ProfileFolders/Documents/deep/notes.txt");
        const std::string source_loose = path_text(set / "Profiles/tester/LooseProfileFiles/notes.txt");
        const std::string summary =
            "Done: tester:Documents (partial), tester:Loose Files (partial) | Not present: tester:Desktop, "
            "tester:Pictures, tester:Music, tester:Downloads, tester:Videos | Not copied: " +
            source_notes + ", " + source_loose;
        QCOMPARE(to_qstring(main_window.summary_text()), to_qstring(summary));
        QCOMPARE(window.dialogs().shown.back(),
                 (ShownDialog{"warning", "Restore Finished",
                              "Profile restore completed with problems: 2 files could not be restored.\n\n"
                              "Restored 0 files in {time}. 1 file (5 bytes) was already identical and left as it "
                              "was.\n\nRestored to:\n" +
                                  path_text(profile) + "\n\n" + summary,
                              "Could not be written: " + FOLDER_IN_THE_WAY + " (2):\n" +
                                  path_text(profile / "Documents/deep/notes.txt") + "\n" +
                                  path_text(profile / "notes.txt") + "\n\n" + MISSING_FIVE}));
        QCOMPARE(read_file(profile / "Documents/report.txt"), std::string("draft"));
    }

    void a_backup_that_copied_nothing_warns_and_keeps_the_restore_source_data() {
        QTest::addColumn<bool>("every_profile");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("details");
        QTest::newRow("the logged-in profile holds nothing")
            << false
            << "Done: None | Not present: tester:Desktop, tester:Documents, tester:Pictures, tester:Music, "
               "tester:Downloads, tester:Videos, tester:Loose Files, tester:No Included Content | Not copied: None"
            << "Nothing was copied.\n\nNot present (8):\ntester:Desktop\ntester:Documents\ntester:Pictures\n"
               "tester:Music\ntester:Downloads\ntester:Videos\ntester:Loose Files\ntester:No Included Content";
        QTest::newRow("no profile on the machine") << true << "Done: None | Not present: None | Not copied: None"
                                                   << "Nothing was copied.";
    }

    void a_backup_that_copied_nothing_warns_and_keeps_the_restore_source() {
        QFETCH(bool, every_profile);
        QFETCH(QString, summary);
        QFETCH(QString, details);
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
        QCOMPARE(entries_of(dir / "backups"), std::vector<std::string>{"earlier"});
        QCOMPARE(to_qstring(main_window.status_text()), QString("Nothing was copied."));
        const ShownDialog& shown = window.dialogs().shown.back();
        const std::string head = "Nothing was copied. The empty backup folder was removed:\n" +
                                 path_text(dir / "backups" / (every_profile ? "all_profiles_backup_" : "profile_backup_"));
        QVERIFY2(shown.text.starts_with(head), shown.text.c_str());
        QVERIFY2(shown.text.ends_with("\n\n" + from_qstring(summary)), shown.text.c_str());
        QCOMPARE(shown.kind, std::string("warning"));
        QCOMPARE(shown.title, std::string("Backup Finished"));
        QCOMPARE(shown.details, from_qstring(details));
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

    void the_message_box_shows_the_icon_and_the_details() {
        QFETCH(int, icon);
        QFETCH(QString, details);
        QWidget parent;
        MessageBoxDialogs dialogs(&parent);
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
};

VELLMORN_WINDOW_TEST(FinalDialogTest)

}  // namespace vellmorn::testing

#include "final_dialog_test.moc"
