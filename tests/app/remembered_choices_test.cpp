// What the window remembers from one start to the next: the backup location, the profile
// scope and the check box of linked backups, in a settings file of the test's own, never in
// the settings of the user who runs the tests.

#include "app/qt_text.h"
#include "env/fs_queries.h"
#include "test_registry.h"
#include "test_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <filesystem>
#include <memory>

namespace vellmorn::testing {

namespace fs = std::filesystem;

namespace {

const QString LINK_BOX = "Store unchanged files once (link to the previous backup)";

// The test's environment, with the window's settings in file.
EnvironmentSources remembering_in(const Path& file, const Path& default_location, const Path& profile) {
    EnvironmentSources environment = fixed_environment(default_location, profile, false);
    environment.settings = [file] {
        return std::make_unique<QSettings>(to_qstring(path_text(file)), QSettings::IniFormat);
    };
    return environment;
}

}  // namespace

class RememberedChoicesTest : public QObject {
    Q_OBJECT

private slots:
    // Chosen in one window, back in the next; a location that is gone by then stays shown.
    void the_choices_are_back_in_the_next_window() {
        TempDir dir;
        const Path settings = dir / "settings/vellmorn.ini";
        const Path profile = dir / "home/tester";
        const Path chosen = dir / "usb/backups";
        const Path set = chosen / "profile_backup_2025-03-07_14-05-09";
        make_backup_set(set, manifest_of_type("profile"), 60);
        {
            TestWindow window(remembering_in(settings, dir / "program", profile));
            MainWindow& main_window = window.main_window();
            // The first start: what the window always started with.
            QCOMPARE(main_window.backup_location_text(), path_text(dir / "program"));
            QCOMPARE(main_window.profile_scope(), ProfileScope::current);
            QVERIFY(main_window.link_unchanged());
            window.dialogs().folder_answers = {path_text(chosen)};
            window.click("Browse");
            window.click("Every Profile on This Machine");
            window.click(LINK_BOX);
            main_window.item_box(5)->click();  // Videos
            QVERIFY(window.root().close());
        }
        QVERIFY(is_file(settings));
        {
            TestWindow window(remembering_in(settings, dir / "program", profile));
            MainWindow& main_window = window.main_window();
            QCOMPARE(main_window.backup_location_text(), path_text(chosen));
            QCOMPARE(main_window.profile_scope(), ProfileScope::all);
            QVERIFY(!main_window.link_unchanged());
            QVERIFY(!window.button(LINK_BOX)->isChecked());
            QCOMPARE(item_choice_text(main_window.chosen_items()),
                     std::string("Desktop,Documents,Pictures,Music,Downloads,LooseFiles"));
            // What follows the scope and the location at the start follows them.
            QVERIFY2(main_window.admin_status_text().starts_with("Admin status: Not running as Administrator. Some"),
                     main_window.admin_status_text().c_str());
            QCOMPARE(main_window.restore_entry()->text(), to_qstring(path_text(set)));
            window.click("Current Profile Only");
            window.click(LINK_BOX);
            QVERIFY(window.root().close());
        }
        fs::remove_all(dir / "usb");

        TestWindow window(remembering_in(settings, dir / "program", profile));
        MainWindow& main_window = window.main_window();
        QCOMPARE(main_window.backup_entry()->text(), to_qstring(path_text(chosen)));
        QCOMPARE(main_window.restore_entry()->text(), QString("No backup selected."));
        QCOMPARE(main_window.profile_scope(), ProfileScope::current);
        QVERIFY(main_window.link_unchanged());
        QVERIFY(window.dialogs().shown.empty());
    }

    // A location nobody changed is not pinned: it stays the program's folder, wherever the
    // program is moved to, while what was changed is remembered.
    void an_unchanged_location_follows_the_program() {
        TempDir dir;
        const Path settings = dir / "settings/vellmorn.ini";
        {
            TestWindow window(remembering_in(settings, dir / "old place", dir / "home/tester"));
            window.click("Every Profile on This Machine");
            QVERIFY(window.root().close());
        }
        TestWindow window(remembering_in(settings, dir / "new place", dir / "home/tester"));
        QCOMPARE(window.main_window().backup_location_text(), path_text(dir / "new place"));
        QCOMPARE(window.main_window().profile_scope(), ProfileScope::all);
    }
};

VELLMORN_WINDOW_TEST(RememberedChoicesTest)

}  // namespace vellmorn::testing

#include "remembered_choices_test.moc"
