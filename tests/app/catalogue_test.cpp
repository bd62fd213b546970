// The restore source on real backup folders: the newest at start, Refresh, Browse, Select
// Backup, and the set of its own kind that each restore uses.

#include "app/qt_text.h"
#include "test_registry.h"
#include "test_window.h"

#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <map>
#include <tuple>

namespace vellmorn::testing {

namespace fs = std::filesystem;

namespace {

// The type in a set's manifest, not its folder name, decides which restore button accepts it;
// these two texts stand for the two kinds.
const std::string PROFILE_SET = manifest_of_type("profile");
const std::string CHROME_SET = manifest_of_type("chrome_only");

}  // namespace

// Each test lays out its backup folders first and only then opens a TestWindow on them, because
// the window picks its restore source as it is built. The number given to make_backup_set is the
// set's age: the larger, the older.
class CatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void the_newest_set_is_selected_at_start() {
        TempDir dir;
        // The newer set is made first, so the order of creation cannot give the right answer by
        // chance; only the ages, 60 against 3600, can.
        make_backup_set(dir / "backups/profile_backup_newer", PROFILE_SET, 60);
        make_backup_set(dir / "backups/profile_backup_older", PROFILE_SET, 3600);
        // Made last and not backdated, this folder is the most recently modified of the three.
        // Without a manifest it must still be passed over.
        fs::create_directories(dir / "backups/no_manifest_newest");
        TestWindow window(dir / "backups", dir / "home/tester");
        // Comparing the native strings demands the same spelling of the path, separators included,
        // and not merely an equal path.
        QCOMPARE(window.main_window().current_restore_path()->native(),
                 (dir / "backups/profile_backup_newer").native());
        QCOMPARE(window.main_window().restore_entry()->text(),
                 to_qstring(path_text(dir / "backups/profile_backup_newer")));
    }

    void a_location_that_cannot_be_listed_starts_with_no_backup() {
        TempDir dir;
        // A file where the folder should be makes listing fail without any change of permissions.
        write_file(dir / "backups", "a file, not a folder");
        TestWindow window(dir / "backups", dir / "home/tester");
        QCOMPARE(window.main_window().restore_entry()->text(), QString("No backup selected."));
        QVERIFY(!window.main_window().current_restore_path());
        // At the start the failure stays silent, whereas Refresh on such a location answers with
        // an error dialog.
        QVERIFY(window.dialogs().shown.empty());
    }

    void refresh_replaces_a_vanished_selection_by_the_newest_set() {
        TempDir dir;
        make_backup_set(dir / "backups/newest", PROFILE_SET, 60);
        make_backup_set(dir / "backups/older", PROFILE_SET, 3600);
        make_backup_set(dir / "backups/oldest", PROFILE_SET, 7200);
        TestWindow window(dir / "backups", dir / "home/tester");
        QCOMPARE(window.main_window().current_restore_path()->native(), (dir / "backups/newest").native());

        // The selected folder goes without the window being told. Refresh has to notice that and
        // take the next by age: older at 3600, ahead of oldest at 7200.
        fs::remove_all(dir / "backups/newest");
        window.click("Refresh");
        QCOMPARE(window.main_window().current_restore_path()->native(), (dir / "backups/older").native());
        QCOMPARE(window.main_window().restore_entry()->text(), to_qstring(path_text(dir / "backups/older")));
        // The restore goes ahead to its question on the set now shown.
        window.click("Restore Profile");
        // One dialog since the window opened: Refresh changed the selection without a message, and
        // the restore click brought its question and nothing after it.
        QCOMPARE(window.dialogs().shown.size(), std::size_t{1});
        QCOMPARE(window.dialogs().shown[0].title, std::string("Start Profile Restore"));

        // With both remaining sets gone the location still exists but is empty, so this Refresh
        // succeeds and finds nothing to select.
        fs::remove_all(dir / "backups/older");
        fs::remove_all(dir / "backups/oldest");
        window.click("Refresh");
        QCOMPARE(window.main_window().restore_entry()->text(), QString("No backup selected."));
        // The entry's text is only a placeholder here; the path itself must be unset too, so that
        // no restore can take the text for a folder.
        QVERIFY(!window.main_window().current_restore_path());
    }

    void browse_keeps_a_selection_that_still_exists() {
        TempDir dir;
        // The set in the old location is the older one, so a Browse that jumped to the newest set
        // would show in the restore entry.
        make_backup_set(dir / "old/set", PROFILE_SET, 3600);
        make_backup_set(dir / "new/set", PROFILE_SET, 60);
        TestWindow window(dir / "old", dir / "home/tester");
        // Answers are used in order, one for each chooser: nullopt is a cancelled one, which must
        // leave the location as it was.
        window.dialogs().folder_answers = {std::nullopt, path_text(dir / "new")};

        window.click("Browse");
        QCOMPARE(window.main_window().backup_location_text(), path_text(dir / "old"));
        window.click("Browse");
        QCOMPARE(window.main_window().backup_entry()->text(), to_qstring(path_text(dir / "new")));
        QCOMPARE(window.main_window().get_backup_root().native(), (dir / "new").native());
        QCOMPARE(window.main_window().restore_entry()->text(), to_qstring(path_text(dir / "old/set")));
        // Both choosers open at the old location, the second because the cancelled first changed
        // nothing. Comparing the whole list also shows that neither click brought an error.
        const ShownDialog chooser{"folder", "Select Backup Location", path_text(dir / "old")};
        QCOMPARE(window.dialogs().shown, (std::vector<ShownDialog>{chooser, chooser}));
    }

    void select_backup_takes_only_a_folder_with_a_manifest() {
        TempDir dir;
        make_backup_set(dir / "backups/first", PROFILE_SET, 60);
        // The set to choose is outside the backup location, older than the selected one and of the
        // other kind: none of this may keep Select Backup from taking it.
        make_backup_set(dir / "elsewhere/chosen", CHROME_SET, 3600);
        fs::create_directories(dir / "elsewhere/plain");
        TestWindow window(dir / "backups", dir / "home/tester");
        window.dialogs().folder_answers = {path_text(dir / "elsewhere/plain"), std::nullopt,
                                           path_text(dir / "elsewhere/chosen")};

        // The first click gets the folder without a manifest and is refused, the second is
        // cancelled. Both leave the selection at the start's set.
        window.click("Select Backup");
        window.click("Select Backup");
        QCOMPARE(window.main_window().restore_entry()->text(), to_qstring(path_text(dir / "backups/first")));
        window.click("Select Backup");
        QCOMPARE(window.main_window().restore_entry()->text(), to_qstring(path_text(dir / "elsewhere/chosen")));
        QCOMPARE(window.main_window().current_restore_path()->native(), (dir / "elsewhere/chosen").native());

        // The chooser opens at the backup location, not at the selected set. The error follows the
        // first chooser only; cancelling is silent.
        const ShownDialog chooser{"folder", "Select Backup Folder", path_text(dir / "backups")};
        QCOMPARE(window.dialogs().shown,
                 (std::vector<ShownDialog>{
                     chooser, {"error", "Invalid Backup", "That folder does not appear to be a valid backup."},
                     chooser, chooser}));
    }

    // Each restore button uses a set of its own kind: the restore source when it is one, else
    // the newest complete one in the backup location. Sets are given as "name type", type one of
    // profile, all (every profile), chrome_only, unreadable or none (no manifest), in the order
    // of their modification times: the last with a manifest is the restore source at the start.
    void each_restore_uses_a_set_of_its_own_kind_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QString>("selected");  // chosen with Select Backup; empty for the one at the start
        QTest::addColumn<QString>("used");      // the set the question names; empty for a refusal
        const QString older_profile = "profile_backup_2025-03-07_10-00-00";
        const QString every_profile = "all_profiles_backup_2025-03-07_11-00-00";
        const QString chrome = "chrome_backup_2025-03-07_12-00-00";
        // A stopped backup, the newest by its name: never a set to restore.
        const QString stopped = "profile_backup_2025-03-07_13-00-00 none";
        // The Chrome set is the newest with a manifest and so the restore source, but of the wrong
        // kind. The search then skips the stopped backup and ends at the profile set.
        QTest::newRow("profile restore after a Chrome backup")
            << "Restore Profile" << QStringList{older_profile + " profile", stopped, chrome + " chrome_only"} << ""
            << older_profile;
        QTest::newRow("Chrome restore after a profile backup")
            << "Restore Chrome Only" << QStringList{chrome + " chrome_only", older_profile + " profile"} << ""
            << chrome;
        // The ages come out as 180, 120 and 60. The Chrome set at 60 is of the wrong kind, and of
        // the two profile scopes the one at 120 wins.
        QTest::newRow("the newest profile set, of either scope")
            << "Restore Profile"
            << QStringList{older_profile + " profile", every_profile + " all", chrome + " chrome_only"} << ""
            << every_profile;
        // A restore source of the right kind is used as it is: the chosen set, aged 120, is kept
        // although one aged 60 lies beside it.
        QTest::newRow("a profile set chosen by hand, though a newer one is there")
            << "Restore Profile" << QStringList{older_profile + " profile", every_profile + " all"} << older_profile
            << older_profile;
        // The stopped folder is named like a profile backup, but a name without a manifest does
        // not count, so the restore is refused.
        QTest::newRow("no profile set") << "Restore Profile" << QStringList{stopped, chrome + " chrome_only"} << ""
                                        << "";
        QTest::newRow("no Chrome set") << "Restore Chrome Only" << QStringList{older_profile + " profile"} << ""
                                       << "";
        // The manifest exists but breaks off before its value, so the set's kind cannot be
        // established and it is not offered.
        QTest::newRow("only a set whose manifest cannot be read")
            << "Restore Profile" << QStringList{older_profile + " unreadable"} << "" << "";
    }

    void each_restore_uses_a_set_of_its_own_kind() {
        QFETCH(QString, button);
        QFETCH(QStringList, sets);
        QFETCH(QString, selected);
        QFETCH(QString, used);
        TempDir dir;
        const Path location = dir / "backups";
        const std::map<QString, std::string> manifests{
            {"profile", PROFILE_SET},
            {"all", "{\"backup_type\": \"profile\", \"profile_scope\": \"all\"}"},
            {"chrome_only", CHROME_SET},
            {"unreadable", "{\"backup_type\": "}};
        // Later entries are newer: of three sets, the first gets age 60 * 3 = 180 and the last 60
        // * 1 = 60.
        for (int i = 0; i < sets.size(); ++i) {
            const QStringList name_and_type = sets[i].split(' ');
            const Path folder = location / from_qstring(name_and_type[0]);
            if (name_and_type[1] == "none") {
                fs::create_directories(folder);
            } else {
                // A Chrome set lacking its data would be a damaged one.
                if (name_and_type[1] == "chrome_only") fs::create_directories(folder / "ChromeUserData");
                // The Chrome data folder is made before this call, since adding it afterwards
                // would renew the set folder's own modification time. A type missing from the map
                // makes at() throw instead of testing a wrong manifest.
                make_backup_set(folder, manifests.at(name_and_type[1]), 60 * int(sets.size() - i));
            }
        }
        TestWindow window(location, dir / "home/tester");
        ScriptedDialogs& dialogs = window.dialogs();
        if (!selected.isEmpty()) {
            dialogs.folder_answers = {path_text(location / from_qstring(selected))};
            window.click("Select Backup");
            // Drops the chooser's entry, so that the single dialog counted below is the one the
            // restore button brought.
            dialogs.shown.clear();
        }

        // No yes is scripted for the question, so no job starts and the window is idle again right
        // after the click.
        window.click(button);
        QVERIFY(!window.main_window().is_busy());
        QCOMPARE(dialogs.shown.size(), std::size_t{1});
        const ShownDialog& shown = dialogs.shown[0];
        if (used.isEmpty()) {
            const std::string kind = button == "Restore Profile" ? "profile" : "Chrome";
            QCOMPARE(shown, (ShownDialog{"error", "Error",
                                         "No complete " + kind + " backup was found in " + path_text(location) +
                                             ".\n\nChoose one with Select Backup or Backups..."}));
        } else {
            QCOMPARE(shown.title, button == "Restore Profile" ? std::string("Start Profile Restore")
                                                              : std::string("Start Chrome Restore"));
            // The line break straight after the name makes the match exact for these hand-made
            // sets. A set from a real backup has ", made " there instead, as the next test
            // expects.
            QVERIFY2(shown.text.find("\n\nBackup: " + from_qstring(used) + "\nRestore to:") != std::string::npos,
                     shown.text.c_str());
        }
    }

    // After a profile backup and a Chrome backup, the restore source is the Chrome set: each
    // restore button still restores its own kind.
    void after_both_backups_each_restore_puts_back_its_own() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        const Path bookmarks = profile / "AppData/Local/Google/Chrome/User Data/Default/Bookmarks";
        write_file(profile / "Documents/report.txt", "draft");
        write_file(bookmarks, "bookmarks");
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        ScriptedDialogs& dialogs = window.dialogs();
        dialogs.yes_no_answers = {true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        // Copied now, because the Chrome backup that follows moves the restore source to its own
        // set.
        const Path profile_set = *main_window.current_restore_path();
        dialogs.yes_no_answers = {true};
        window.click("Backup Chrome Only");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        const Path chrome_set = *main_window.current_restore_path();
        QVERIFY(path_name(chrome_set).starts_with("chrome_backup_"));
        // Both source files lie under the profile, so whatever is read from them later can only
        // have come from a restore.
        fs::remove_all(profile);

        // The profile restore runs first, while the Chrome set is still the restore source, so it
        // has to find its own set.
        for (const auto& [restore, set, file, content] :
             {std::tuple{"Restore Profile", profile_set, profile / "Documents/report.txt", "draft"},
              std::tuple{"Restore Chrome Only", chrome_set, bookmarks, "bookmarks"}}) {
            // Each round starts with an empty list, so entry 0 is the question and entry 1 the
            // closing message of this restore alone.
            dialogs.shown.clear();
            dialogs.yes_no_answers = {true};
            window.click(restore);
            QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
            QCOMPARE(dialogs.shown.size(), std::size_t{2});
            QVERIFY2(dialogs.shown[0].text.find("\n\nBackup: " + path_name(set) + ", made ") != std::string::npos,
                     dialogs.shown[0].text.c_str());
            QCOMPARE(dialogs.shown[1].title, std::string("Restore Finished"));
            QCOMPARE(read_file(file), std::string(content));
        }
    }
};

VELLMORN_WINDOW_TEST(CatalogueTest)

}  // namespace vellmorn::testing

#include "catalogue_test.moc"
