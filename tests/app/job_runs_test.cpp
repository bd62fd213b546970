// Whole jobs started from the buttons on real folders: the worker's posts reach the
// window, the final dialog is shown and the buttons come back.

#include "app/qt_text.h"
#include "env/fs_queries.h"
#include "test_registry.h"
#include "test_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace vellmorn::testing {

namespace fs = std::filesystem;

namespace {

// Covers the backup, restore, refresh and verify buttons, but not Cancel. isEnabled() is also
// false for a button whose parent is disabled.
bool action_buttons_enabled(MainWindow& main_window) {
    for (QPushButton* button :
         {main_window.backup_profile_button(), main_window.restore_profile_button(), main_window.backup_chrome_button(),
          main_window.restore_chrome_button(), main_window.refresh_button(), main_window.verify_button()}) {
        if (!button->isEnabled()) return false;
    }
    return true;
}

}  // namespace

// Qt Test runs each private slot as a test of its own, here with its own folders and window. In
// each, dir is declared before window: locals are destroyed in reverse order, so the window goes
// while its TempDir still exists.
class JobRunsTest : public QObject {
    Q_OBJECT

private slots:
    // Two files stand for the two kinds of profile data, one in a known folder and one loose in
    // the root. The other five folders are never made, so they must be reported as not present.
    void profile_backup_then_restore_run_to_the_end() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        write_file(profile / "Documents/report.txt", "first draft");
        write_file(profile / "notes.txt", "loose");
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        ScriptedDialogs& dialogs = window.dialogs();
        const std::string summary =
            "Done: tester:Documents, tester:Loose Files | Not present: tester:Desktop, tester:Pictures, tester:Music, "
            "tester:Downloads, tester:Videos | Not copied: None";
        const std::string result =
            "Backed up: Documents, loose files.\nNot present: Desktop, Pictures, Music, Downloads, Videos.";

        // The answer has to be in place before the click, because the start question comes up
        // before the job begins.
        dialogs.yes_no_answers = {true};
        window.click("Backup Profile");
        // The click returns while the job is still running. The wait that follows runs the event
        // loop, which the worker's posts need to reach the window, and gives up after 20 seconds.
        QVERIFY(main_window.is_busy());
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        QVERIFY(action_buttons_enabled(main_window));
        // The finished backup becomes the restore source by itself. A failed check returns from
        // the test, so the next line never dereferences an empty value.
        QVERIFY(main_window.current_restore_path());
        const Path set = *main_window.current_restore_path();
        QCOMPARE(set.parent_path().native(), (dir / "backups").native());
        QVERIFY(path_name(set).starts_with("profile_backup_"));
        QVERIFY(is_file(set / "backup_manifest.json"));
        QCOMPARE(main_window.restore_entry()->text(), to_qstring(path_text(set)));
        QCOMPARE(main_window.progress_percent(), 100.0);
        QCOMPARE(to_qstring(main_window.status_text()), to_qstring("Profile backup completed: " + path_text(set)));
        QCOMPARE(to_qstring(main_window.summary_text()), to_qstring(summary));
        // The start question is at index 0 and the final message at index 1; the restore's
        // question then lands at index 2.
        QCOMPARE(dialogs.shown.size(), std::size_t{2});
        // The byte count is 11 for "first draft" plus 5 for "loose", 16 in all. {time} is compared
        // literally, since the recorded text holds it in place of a duration that differs from run
        // to run.
        QCOMPARE(dialogs.shown.back(),
                 (ShownDialog{"info", "Backup Finished",
                              "Profile backup completed.\n\nCopied 2 files (16 bytes) in {time}.\n\nSaved to:\n" +
                                  path_text(set) + "\n\n" + result,
                              ""}));

        // One file is altered and the other removed, so the restore has to both overwrite an
        // existing file and recreate a missing one.
        write_file(profile / "Documents/report.txt", "overwritten later");
        fs::remove(profile / "notes.txt");
        dialogs.yes_no_answers = {true};
        window.click("Restore Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        QVERIFY(action_buttons_enabled(main_window));
        QCOMPARE(read_file(profile / "Documents/report.txt"), std::string("first draft"));
        QCOMPARE(read_file(profile / "notes.txt"), std::string("loose"));
        QCOMPARE(main_window.current_restore_path()->native(), set.native());
        QCOMPARE(to_qstring(main_window.status_text()), QString("Profile restore completed successfully."));
        QCOMPARE(dialogs.shown.size(), std::size_t{4});
        QCOMPARE(dialogs.shown[2].title, std::string("Start Profile Restore"));
        QCOMPARE(dialogs.shown.back(),
                 (ShownDialog{"info", "Restore Finished",
                              "Profile restore completed.\n\nRestored 2 files (16 bytes) in {time}.\n\n"
                              "Restored to:\n" +
                                  path_text(profile) +
                                  "\n\nRestored: Documents, loose files.\nNot present: Desktop, Pictures, Music, "
                                  "Downloads, Videos.",
                              ""}));
    }

    // The check box under the scope is on at the start: a second backup links the unchanged
    // files to the first one's and says so; cleared, the next backup copies every file.
    void the_link_box_chooses_between_linked_and_full_copies() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        write_file(profile / "Documents/report.txt", "first draft");
        write_file(profile / "notes.txt", "loose");
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        ScriptedDialogs& dialogs = window.dialogs();
        const QString box_text("Store unchanged files once (link to the previous backup)");
        QAbstractButton* box = window.button(box_text);
        QVERIFY(box != nullptr);
        QVERIFY(box->isChecked());
        const auto backup = [&] {
            dialogs.yes_no_answers = {true};
            window.click("Backup Profile");
            QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        };
        // report.txt stays the same through all three backups, so whether its copies are linked
        // depends on the check box alone.
        const auto report_in = [](const Path& set) {
            return set / "Profiles/tester/ProfileFolders/Documents/report.txt";
        };

        backup();
        const Path first = *main_window.current_restore_path();
        write_file(profile / "notes.txt", "changed");
        backup();
        const Path second = *main_window.current_restore_path();
        QVERIFY(second != first);
        // equivalent() asks whether both paths lead to the same file on disk, not whether the
        // contents match, so it holds for a hard link and fails for a separate copy with the same
        // bytes.
        QVERIFY(fs::equivalent(report_in(first), report_in(second)));
        const std::string since = dialogs.shown.back().text;
        // report.txt is the unchanged file; notes.txt is the copied one, and its new text
        // "changed" makes the 7 bytes written.
        QVERIFY2(since.find("1 file unchanged since ") != std::string::npos &&
                     since.find(" (linked), 1 copied (1 changed), 7 bytes written in {time}.") != std::string::npos,
                 since.c_str());
        QVERIFY(to_qstring(main_window.summary_text()).contains(" (linked), 1 copied (1 changed), 7 bytes written"));

        window.click(box_text);
        QVERIFY(!box->isChecked());
        backup();
        const Path third = *main_window.current_restore_path();
        QVERIFY(third != second);
        QVERIFY(!fs::equivalent(report_in(second), report_in(third)));
        // With linking off both files are copied, though neither changed since the second backup:
        // 11 bytes for "first draft" plus 7 for "changed" give 18.
        QVERIFY2(dialogs.shown.back().text.find("Copied 2 files (18 bytes)") != std::string::npos,
                 dialogs.shown.back().text.c_str());
        // The choice stays until changed again.
        QVERIFY(!box->isChecked());
    }

    // Profile names as people have them: accents, sharp s, CJK. They show in the window and
    // come back whole through a backup and a restore.
    void a_profile_with_non_ascii_names_round_trips() {
        TempDir dir;
        const std::string name = "J\u00fcrgen Stra\u00dfe \u5c71\u7530";
        const std::string file = "\u00e9t\u00e9 \u5199\u771f.txt";
        const Path profile = dir / "Users" / path_from_text(name);
        write_file(profile / "Pictures" / path_from_text(file), "summer");
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        ScriptedDialogs& dialogs = window.dialogs();
        const QString shown = "Current logged-in profile: " + to_qstring(path_text(profile));
        bool profile_shown = false;
        // The label is matched by its whole text, so a name altered anywhere on its way to the
        // window leaves profile_shown false.
        for (const QLabel* label : window.root().findChildren<QLabel*>()) profile_shown |= label->text() == shown;
        QVERIFY2(profile_shown, qPrintable(shown));

        dialogs.yes_no_answers = {true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        QVERIFY(main_window.current_restore_path());
        // Pictures is all this profile holds; the bar right after it shows that nothing else was
        // listed as done.
        QVERIFY2(main_window.summary_text().starts_with("Done: " + name + ":Pictures | "),
                 main_window.summary_text().c_str());
        // With the whole profile gone, the restore must rebuild the folder and file names from the
        // set alone.
        fs::remove_all(profile);

        dialogs.yes_no_answers = {true};
        window.click("Restore Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        QCOMPARE(dialogs.shown.back().title, std::string("Restore Finished"));
        QCOMPARE(read_file(profile / "Pictures" / path_from_text(file)), std::string("summer"));
    }

    void a_failed_job_reports_and_gives_the_buttons_back() {
        TempDir dir;
        // A Chrome set without its data: the restore fails once it has started.
        const Path set = dir / "backups/chrome_backup_2025-03-07_14-05-09";
        make_backup_set(set, manifest_of_type("chrome_only"), 60);
        // The test names no restore path: the window finds the set under the backup location, so
        // the set is made before it.
        TestWindow window(dir / "backups", dir / "home/tester");
        MainWindow& main_window = window.main_window();
        window.dialogs().yes_no_answers = {true};
        window.click("Restore Chrome Only");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        QVERIFY(action_buttons_enabled(main_window));
        QCOMPARE(to_qstring(main_window.status_text()), QString("Chrome-only restore failed."));
        QCOMPARE(to_qstring(main_window.summary_text()), QString("Last result: Failed"));
        QCOMPARE(main_window.current_restore_path()->native(), set.native());
        // The start question and the error message: the failure came after the Yes and was
        // reported once.
        QCOMPARE(window.dialogs().shown.size(), std::size_t{2});
        const ShownDialog& last = window.dialogs().shown.back();
        QCOMPARE(last.kind, std::string("error"));
        QCOMPARE(last.title, std::string("Restore Failed"));
        QCOMPARE(last.text, std::string("Chrome-only restore failed.\n\nChrome backup data was not found in the selected "
                                        "backup."));
        QCOMPARE(last.details, std::string("Kind: Job error\nStep: starting"));
        // The test never made the tester folder, so its absence shows that the failed restore
        // created nothing there.
        QVERIFY(!path_exists(dir / "home/tester"));
    }
};

VELLMORN_WINDOW_TEST(JobRunsTest)

}  // namespace vellmorn::testing

#include "job_runs_test.moc"
