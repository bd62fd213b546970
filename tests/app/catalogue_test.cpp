// The restore source on real backup folders: the newest at start, Refresh, Browse, Select
// Backup, and the checks a restore makes first.

#include "app/qt_text.h"
#include "test_registry.h"
#include "test_window.h"

#include <QLineEdit>
#include <QTest>

#include <filesystem>

namespace vellmorn::testing {

namespace fs = std::filesystem;

namespace {

const std::string PROFILE_SET = manifest_of_type("profile");
const std::string CHROME_SET = manifest_of_type("chrome_only");

}  // namespace

class CatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void the_newest_set_is_selected_at_start() {
        TempDir dir;
        make_backup_set(dir / "backups/profile_backup_newer", PROFILE_SET, 60);
        make_backup_set(dir / "backups/profile_backup_older", PROFILE_SET, 3600);
        fs::create_directories(dir / "backups/no_manifest_newest");
        TestWindow window(dir / "backups", dir / "home/tester");
        QCOMPARE(window.main_window().current_restore_path()->native(),
                 (dir / "backups/profile_backup_newer").native());
        QCOMPARE(window.main_window().restore_entry()->text(),
                 to_qstring(path_text(dir / "backups/profile_backup_newer")));
    }

    void a_location_that_cannot_be_listed_starts_with_no_backup() {
        TempDir dir;
        write_file(dir / "backups", "a file, not a folder");
        TestWindow window(dir / "backups", dir / "home/tester");
        QCOMPARE(window.main_window().restore_entry()->text(), QString("No backup selected."));
        QVERIFY(!window.main_window().current_restore_path());
        QVERIFY(window.dialogs().shown.empty());
    }

    void refresh_replaces_a_vanished_selection_by_the_newest_set() {
        TempDir dir;
        make_backup_set(dir / "backups/newest", PROFILE_SET, 60);
        make_backup_set(dir / "backups/older", PROFILE_SET, 3600);
        make_backup_set(dir / "backups/oldest", PROFILE_SET, 7200);
        TestWindow window(dir / "backups", dir / "home/tester");
        QCOMPARE(window.main_window().current_restore_path()->native(), (dir / "backups/newest").native());

        fs::remove_all(dir / "backups/newest");
        window.click("Refresh");
        QCOMPARE(window.main_window().current_restore_path()->native(), (dir / "backups/older").native());
        QCOMPARE(window.main_window().restore_entry()->text(), to_qstring(path_text(dir / "backups/older")));
        // The restore goes ahead to its question on the set now shown.
        window.click("Restore Profile");
        QCOMPARE(window.dialogs().shown.size(), std::size_t{1});
        QCOMPARE(window.dialogs().shown[0].title, std::string("Start Profile Restore"));

        fs::remove_all(dir / "backups/older");
        fs::remove_all(dir / "backups/oldest");
        window.click("Refresh");
        QCOMPARE(window.main_window().restore_entry()->text(), QString("No backup selected."));
        QVERIFY(!window.main_window().current_restore_path());
    }

    void browse_keeps_a_selection_that_still_exists() {
        TempDir dir;
        make_backup_set(dir / "old/set", PROFILE_SET, 3600);
        make_backup_set(dir / "new/set", PROFILE_SET, 60);
        TestWindow window(dir / "old", dir / "home/tester");
        window.dialogs().folder_answers = {std::nullopt, path_text(dir / "new")};

        window.click("Browse");
        QCOMPARE(window.main_window().backup_location_text(), path_text(dir / "old"));
        window.click("Browse");
        QCOMPARE(window.main_window().backup_entry()->text(), to_qstring(path_text(dir / "new")));
        QCOMPARE(window.main_window().get_backup_root().native(), (dir / "new").native());
        QCOMPARE(window.main_window().restore_entry()->text(), to_qstring(path_text(dir / "old/set")));
        const ShownDialog chooser{"folder", "Select Backup Location", path_text(dir / "old")};
        QCOMPARE(window.dialogs().shown, (std::vector<ShownDialog>{chooser, chooser}));
    }

    void select_backup_takes_only_a_folder_with_a_manifest() {
        TempDir dir;
        make_backup_set(dir / "backups/first", PROFILE_SET, 60);
        make_backup_set(dir / "elsewhere/chosen", CHROME_SET, 3600);
        fs::create_directories(dir / "elsewhere/plain");
        TestWindow window(dir / "backups", dir / "home/tester");
        window.dialogs().folder_answers = {path_text(dir / "elsewhere/plain"), std::nullopt,
                                           path_text(dir / "elsewhere/chosen")};

        window.click("Select Backup");
        window.click("Select Backup");
        QCOMPARE(window.main_window().restore_entry()->text(), to_qstring(path_text(dir / "backups/first")));
        window.click("Select Backup");
        QCOMPARE(window.main_window().restore_entry()->text(), to_qstring(path_text(dir / "elsewhere/chosen")));
        QCOMPARE(window.main_window().current_restore_path()->native(), (dir / "elsewhere/chosen").native());

        const ShownDialog chooser{"folder", "Select Backup Folder", path_text(dir / "backups")};
        QCOMPARE(window.dialogs().shown,
                 (std::vector<ShownDialog>{
                     chooser, {"error", "Invalid Backup", "That folder does not appear to be a valid backup."},
                     chooser, chooser}));
    }

    void a_restore_refuses_a_set_of_the_other_type_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<QString>("error");
        QTest::newRow("profile restore on chrome set")
            << "Restore Profile" << to_qstring(CHROME_SET) << "Selected backup is not a profile backup.";
        QTest::newRow("chrome restore on profile set")
            << "Restore Chrome Only" << to_qstring(PROFILE_SET) << "Selected backup is not a Chrome-only backup.";
        QTest::newRow("unreadable manifest")
            << "Restore Profile" << "{\"backup_type\": " << "Could not read backup manifest.";
    }

    void a_restore_refuses_a_set_of_the_other_type() {
        QFETCH(QString, button);
        QFETCH(QString, manifest);
        QFETCH(QString, error);
        TempDir dir;
        make_backup_set(dir / "backups/set", from_qstring(manifest), 60);
        TestWindow window(dir / "backups", dir / "home/tester");
        window.click(button);
        QCOMPARE(window.dialogs().shown, (std::vector<ShownDialog>{{"error", "Error", from_qstring(error)}}));
        QVERIFY(!window.main_window().is_busy());
        QCOMPARE(window.main_window().current_restore_path()->native(), (dir / "backups/set").native());
    }
};

VELLMORN_WINDOW_TEST(CatalogueTest)

}  // namespace vellmorn::testing

#include "catalogue_test.moc"
