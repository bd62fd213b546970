// "Backups...": every set of the location with its kind, date, profiles and state at once,
// the counts filled in by a worker; the actions on the selected rows, and deletion as a job
// after a question that names what goes.

#include "app/backups_dialog.h"
#include "app/qt_text.h"
#include "backupset/manifest.h"
#include "env/fs_queries.h"
#include "held_job.h"
#include "jobs/progress_text.h"
#include "support/folder_time.h"
#include "test_registry.h"
#include "test_window.h"

#include <QAbstractButton>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <filesystem>

namespace vellmorn::testing {

namespace fs = std::filesystem;

namespace {

// A whole profile set of alice made at the given day of March 2025, holding a file of this
// many bytes, its folder last modified days_ago days before now.
Path make_profile_set(const Path& root, int day, std::size_t bytes, ProfileScope scope = ProfileScope::current) {
    const LocalTime made{.year = 2025, .month = 3, .day = day, .hour = 14, .minute = 5, .second = 9};
    // The kind is in the folder name as well as in the manifest: day 7 gives
    // profile_backup_2025-03-07_14-05-09, or the same stamp after all_profiles_backup_.
    const Path set = root / path_from_text((scope == ProfileScope::all ? "all_profiles_backup_" : "profile_backup_") +
                                           format_folder_stamp(made));
    write_file(set / "Profiles/alice/ProfileFolders/Documents/report.txt", std::string(bytes, 'r'));
    // With no locked files recorded, the dialog shows such a set as plain "Complete".
    write_manifest(set, manifest_json(ProfileManifest{.profile_scope = scope,
                                                      .created = made,
                                                      .source_profiles = {{.profile_name = "alice",
                                                                           .profile_path = "/home/alice",
                                                                           .included_profile_folders = {"Documents"},
                                                                           .included_loose_files = {}}},
                                                      .locked_files = {}}));
    // Set last, because writing the manifest into the folder would renew its time. A later day
    // gives a newer folder, so that folder times and names agree on the order: day 7 lies 24 days
    // back, day 8 lies 23. A day above 31 would put the time in the future.
    set_folder_time(set, std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) -
                             std::chrono::hours(24 * (31 - day)));
    return set;
}

// The text of every cell of a row.
QStringList row_texts(const QTableWidget& table, int row) {
    // Each cell must have an item, empty ones too: item() gives null for a cell without one, and
    // the text is read from it unchecked.
    QStringList texts;
    for (int column = 0; column < table.columnCount(); ++column) texts << table.item(row, column)->text();
    return texts;
}

// Replaces the selection. Rows are added one at a time with Select, so several can be selected
// together, and the Rows flag widens the one index given to the whole row.
void select_rows(QTableWidget& table, std::initializer_list<int> rows) {
    table.clearSelection();
    for (const int row : rows) {
        table.selectionModel()->select(table.model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// What deleting a set of make_profile_set frees.
std::uint64_t bytes_of(const Path& set) {
    // The manifest and the report are all that make_profile_set writes; a file added there must be
    // added here too, or the expected sizes no longer fit.
    return fs::file_size(set / "backup_manifest.json") +
           fs::file_size(set / "Profiles/alice/ProfileFolders/Documents/report.txt");
}

}  // namespace

// Each test builds its own temporary folder and window, so none depends on another. Counting and
// jobs go on while the test waits, hence the QTRY waits with long limits before results are read.
// The actions that start a job or choose a set close the dialog, so a pointer to it must be
// fetched again after them. Expected rows are numbered from the newest set down.
class BackupsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void the_rows_show_at_once_and_the_counts_fill_in() {
        TempDir dir;
        const Path root = dir / "backups";
        const Path whole = make_profile_set(root, 7, 1000);
        make_profile_set(root, 8, 10, ProfileScope::all);
        // No manifest, so the set counts as incomplete; its date still comes from the folder name.
        write_file(root / "profile_backup_2025-03-09_10-00-00/Profiles/alice/LooseProfileFiles/a.txt", "a");
        // Valid JSON, but an array where an object is needed, which is what the state column
        // reports.
        write_file(root / "chrome_backup_2025-03-01_10-00-00/backup_manifest.json", "[]");
        // A folder whose name is not that of a set must not become a row.
        write_file(root / "holiday/beach.jpg", "no set");
        TestWindow window(root, dir / "home/tester");

        window.main_window().show_backups();
        BackupsDialog* dialog = window.main_window().backups_dialog();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        QTableWidget& table = *dialog->table();
        const QString counting = QString::fromUtf8("Counting\u2026");
        // Five folders were made; holiday is the one not listed.
        QCOMPARE(table.rowCount(), 4);
        // No wait stands between opening the dialog and these reads, so the counts must still show
        // their placeholder while the rest of the row is already filled in.
        QCOMPARE(row_texts(table, 0), (QStringList{"2025-03-09 10:00:00", "Current profile", "", counting, counting,
                                                   counting, "Incomplete (cannot be restored)"}));
        QCOMPARE(row_texts(table, 1), (QStringList{"2025-03-08 14:05:09", "All profiles", "alice", counting, counting,
                                                   counting, "Complete"}));
        QCOMPARE(row_texts(table, 3), (QStringList{"2025-03-01 10:00:00", "Chrome", "", counting, counting, counting,
                                                   "Manifest unreadable: It holds no JSON object."}));

        // The wait keeps the event loop running, which lets the worker's counts reach the table.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->counting_done(), 20000);
        const QString size = to_qstring(size_text(bytes_of(whole)));
        QCOMPARE(row_texts(table, 2),
                 (QStringList{"2025-03-07 14:05:09", "Current profile", "alice", "1", size, size, "Complete"}));
        const QString one_byte = to_qstring(size_text(1));
        // Columns 3 to 5 are the counts. An incomplete set is counted like the others: one file of
        // one byte.
        QCOMPARE(row_texts(table, 0).mid(3, 3), (QStringList{"1", one_byte, one_byte}));
    }

    // The set selected is said under the list: its folder, and the files its backup could
    // not copy, which it does not hold.
    void the_selected_set_shows_the_files_it_does_not_hold() {
        TempDir dir;
        const Path root = dir / "backups";
        const Path plain = make_profile_set(root, 7, 10);
        // Built by hand, since make_profile_set records no locked files. Its date is a day after
        // the plain set's, which puts it in row 0.
        const Path lacking = root / "profile_backup_2025-03-08_14-05-09";
        write_file(lacking / "Profiles/alice/ProfileFolders/Documents/report.txt", "r");
        write_manifest(lacking,
                       manifest_json(ProfileManifest{.profile_scope = ProfileScope::current,
                                                     .created = {.year = 2025, .month = 3, .day = 8, .hour = 14,
                                                                 .minute = 5, .second = 9},
                                                     .source_profiles = {{.profile_name = "alice",
                                                                          .profile_path = "/home/alice",
                                                                          .included_profile_folders = {"Documents"},
                                                                          .included_loose_files = {}}},
                                                     .locked_files = {"/home/alice/Documents/mail.pst"}}));
        TestWindow window(root, dir / "home/tester");
        window.main_window().show_backups();
        BackupsDialog& dialog = *window.main_window().backups_dialog();
        QTableWidget& table = *dialog.table();
        QCOMPARE(table.item(0, table.columnCount() - 1)->text(), QString("Complete, 1 file not copied"));
        // The test has selected nothing yet, so this also shows that the dialog opens with its
        // first row selected.
        QCOMPARE(dialog.details_text(),
                 to_qstring(path_text(lacking) +
                            "\nNot copied when it was made, so not in this backup (1):\n/home/alice/Documents/mail.pst"));
        select_rows(table, {1});
        QCOMPARE(dialog.details_text(), to_qstring(path_text(plain)));
        // Details belong to a single set; with two rows selected the text is empty.
        select_rows(table, {0, 1});
        QCOMPARE(dialog.details_text(), QString());
        dialog.close();
    }

    void delete_asks_naming_the_set_and_removes_only_it() {
        TempDir dir;
        const Path root = dir / "backups";
        const Path older = make_profile_set(root, 7, 100);
        const Path newer = make_profile_set(root, 8, 2000);
        TestWindow window(root, dir / "home/tester");
        MainWindow& main_window = window.main_window();
        // At the start the window offers the newest set for restore. Deleting that very set is
        // what makes the last check of this test matter.
        QCOMPARE(main_window.current_restore_path()->native(), newer.native());

        window.click("Backups...");
        BackupsDialog* dialog = main_window.backups_dialog();
        QVERIFY(dialog != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->counting_done(), 20000);
        select_rows(*dialog->table(), {0});
        // Taken before the deletion, as the files cannot be measured afterwards.
        const std::string frees = size_text(bytes_of(newer));
        // The answer must be waiting before the click, because the question is asked and answered
        // while the click is handled.
        window.dialogs().yes_no_answers = {true};
        window.click("Delete...");
        // As the first dialog shown, it also proves that opening the list and counting raised
        // none. The default answer is no, since the deletion cannot be undone.
        QCOMPARE(window.dialogs().shown.front(),
                 (ShownDialog{"question",
                              "Delete Backup",
                              "Delete this backup?\n\nprofile_backup_2025-03-08_14-05-09\nMade 2025-03-08 14:05:09\n"
                              "Frees " +
                                  frees + "\n\nIts folder is deleted with everything in it. This cannot be undone.",
                              "",
                              {},
                              0,
                              DefaultAnswer::no}));
        // The dialog goes first and the job ends later; without the second wait the folder checks
        // could run in the middle of the deletion.
        QTRY_VERIFY(main_window.backups_dialog() == nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        QCOMPARE(window.dialogs().shown.back().title, std::string("Delete Finished"));
        QVERIFY(!path_exists(newer));
        QVERIFY(is_file(older / "Profiles/alice/ProfileFolders/Documents/report.txt"));
        // The set selected is gone: the newest that is left takes its place.
        QCOMPARE(main_window.current_restore_path()->native(), older.native());
    }

    void several_rows_and_keep_newest_ask_before_they_delete() {
        TempDir dir;
        const Path root = dir / "backups";
        const Path first = make_profile_set(root, 1, 10);
        const Path second = make_profile_set(root, 2, 10);
        const Path third = make_profile_set(root, 3, 10);
        // The single set of its kind, so keeping the newest one of each kind must spare it,
        // although it is not what the older sets are measured against.
        const Path every = make_profile_set(root, 4, 10, ProfileScope::all);
        // The latest date but no manifest: it takes row 0 and moves the complete sets down by one.
        write_file(root / "profile_backup_2025-03-05_10-00-00/a.txt", "left by a stopped backup");
        TestWindow window(root, dir / "home/tester");
        ScriptedDialogs& dialogs = window.dialogs();
        window.click("Backups...");
        BackupsDialog* dialog = window.main_window().backups_dialog();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->counting_done(), 20000);

        // Rows 1 and 2 are the sets of 4 and 3 March, of different kinds; the question lists them
        // in the order of the table.
        select_rows(*dialog->table(), {1, 2});
        dialogs.yes_no_answers = {false};
        window.click("Delete...");
        QCOMPARE(
            dialogs.shown.back().text,
            "Delete these 2 backups?\n\nall_profiles_backup_2025-03-04_14-05-09, made 2025-03-04 14:05:09: frees " +
                size_text(bytes_of(every)) + "\nprofile_backup_2025-03-03_14-05-09, made 2025-03-03 14:05:09: frees " +
                size_text(bytes_of(third)) + "\n\nTogether they free " + size_text(bytes_of(every) + bytes_of(third)) +
                ".\n\nTheir folders are deleted with everything in them. This cannot be undone.");
        // After a no the dialog stays open, and the steps below go on using it.
        QVERIFY(window.main_window().backups_dialog() != nullptr);

        // The larger kind has three complete sets, fewer than 5, so a notice comes in place of a
        // question and no answer is queued.
        dialog->keep_count()->setValue(5);
        window.click("Keep newest 5...");
        QCOMPARE(dialogs.shown.back(),
                 (ShownDialog{"info", "Keep Newest Backups",
                              "No kind of backup has more than 5 complete backups here: there is nothing to delete."}));
        // Three complete sets of the current profile less the newest leave two to delete, and the
        // kind with one set adds none: the 2 in the question.
        dialog->keep_count()->setValue(1);
        // Newer before older, as in the table; the sizes are read while the files still exist.
        const std::string older_lines =
            "profile_backup_2025-03-02_14-05-09, made 2025-03-02 14:05:09: frees " + size_text(bytes_of(second)) +
            "\nprofile_backup_2025-03-01_14-05-09, made 2025-03-01 14:05:09: frees " + size_text(bytes_of(first));
        dialogs.yes_no_answers = {true};
        window.click("Keep newest 1...");
        QCOMPARE(dialogs.shown.back().title, std::string("Keep Newest Backups"));
        // Only the beginning is compared; the text after the list is left open.
        QVERIFY(dialogs.shown.back().text.starts_with(
            "Keep the newest complete backup of each kind and delete the 2 older ones?\n\n" + older_lines));
        QTRY_VERIFY_WITH_TIMEOUT(!window.main_window().is_busy(), 20000);
        QVERIFY(!path_exists(first));
        QVERIFY(!path_exists(second));
        // What is left is the newest of each kind and the incomplete set, which is neither counted
        // among the complete ones nor deleted.
        QVERIFY(path_exists(third) && path_exists(every) && path_exists(root / "profile_backup_2025-03-05_10-00-00"));
    }

    void use_for_restore_and_verify_act_on_the_row_selected() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        write_file(profile / "Documents/report.txt", "first draft");
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        // One yes for each of the two backups below.
        window.dialogs().yes_no_answers = {true, true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        // Read now, since the next backup makes its own set the one chosen for restore.
        const Path first = *main_window.current_restore_path();
        // Changed between the two backups, so the first set holds the old text and the second the
        // text the profile keeps from here on.
        write_file(profile / "Documents/report.txt", "second draft");
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        const Path second = *main_window.current_restore_path();
        // The year in the name puts this one in row 2, below the two sets just made.
        write_file(dir / "backups/profile_backup_2020-01-01_00-00-00/a.txt", "left by a stopped backup");

        window.click("Backups...");
        BackupsDialog* dialog = main_window.backups_dialog();
        QCOMPARE(dialog->table()->rowCount(), 3);
        select_rows(*dialog->table(), {2});
        // An incomplete set can be neither restored nor verified, but its folder can still be
        // opened.
        for (const char* whole_only : {"Use for Restore", "Verify"}) QVERIFY(!window.button(whole_only)->isEnabled());
        QVERIFY(window.button("Open Folder")->isEnabled());
        select_rows(*dialog->table(), {0, 1});
        // These actions take one set, so two selected rows disable them even though both sets are
        // whole.
        for (const char* one_only : {"Use for Restore", "Verify", "Open Folder"}) {
            QVERIFY(!window.button(one_only)->isEnabled());
        }
        select_rows(*dialog->table(), {1});
        window.click("Verify");
        QTRY_VERIFY(main_window.backups_dialog() == nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        QCOMPARE(window.dialogs().shown.back().title, std::string("Verify Finished"));
        // Row 1 is the first backup: its one file holds "first draft" while the profile now says
        // "second draft", which makes Differ 1 and Identical 0. Had the newer set been verified by
        // mistake, the counts would be the other way round.
        QVERIFY(
            window.dialogs().shown.back().text.ends_with("Identical: 0 | Differ: 1 | Not in backup: 0 | "
                                                         "Not in profile: 0 | Could not be read: 0"));
        // Verifying an older set leaves the choice for restore as it was.
        QCOMPARE(main_window.current_restore_path()->native(), second.native());

        window.click("Backups...");
        // The dialog closed when Verify started, so this is a new one, asked for again.
        select_rows(*main_window.backups_dialog()->table(), {1});
        window.click("Use for Restore");
        QTRY_VERIFY(main_window.backups_dialog() == nullptr);
        QCOMPARE(main_window.current_restore_path()->native(), first.native());
    }

    // Check Backup reads the set alone, against the checksums of its record: the profile it
    // was taken from may be gone.
    void check_backup_finds_a_changed_byte_without_the_profile() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        write_file(profile / "Documents/report.txt", "first draft");
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        ScriptedDialogs& dialogs = window.dialogs();
        dialogs.yes_no_answers = {true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        const Path set = *main_window.current_restore_path();
        // With the profile gone, a good result can come only from the set and its recorded
        // checksums.
        fs::remove_all(profile);

        window.click("Backups...");
        select_rows(*main_window.backups_dialog()->table(), {0});
        window.click("Check Backup");
        QTRY_VERIFY(main_window.backups_dialog() == nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        // "first draft" is 11 bytes long, and the one file is the report: the manifest is not
        // counted.
        QCOMPARE(dialogs.shown.back(), (ShownDialog{"info", "Check Finished",
                                                    "Backup check completed.\n\nThe backup is whole: 1 file (" +
                                                        size_text(11) + ") as the backup wrote them."}));

        // One byte changed, the size kept: only the checksum tells.
        const Path report = set / "Profiles/tester/ProfileFolders/Documents/report.txt";
        write_file(report, "first drafT");
        window.click("Backups...");
        select_rows(*main_window.backups_dialog()->table(), {0});
        window.click("Check Backup");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        const ShownDialog& last = dialogs.shown.back();
        // Damage found changes the kind from info to warning, while the title stays that of a
        // check that ran to its end.
        QCOMPARE(last.kind, std::string("warning"));
        QCOMPARE(last.title, std::string("Check Finished"));
        QVERIFY2(last.text.starts_with("Backup check completed.\n\nThe backup is damaged: 0 files"), last.text.c_str());
        // The path is relative to the set, not the full path of the file.
        QCOMPARE(last.details, "Damaged: no longer as the backup wrote them (1):\n" +
                                   path_text(path_from_text("Profiles/tester/ProfileFolders/Documents/report.txt")));
        // The check reports the damage and leaves the file as it found it.
        QCOMPARE(read_file(report), std::string("first drafT"));
    }

    // Unlike Verify, a check can be stopped: Cancel is there while it runs.
    void check_backup_can_be_cancelled() {
        TempDir dir;
        make_profile_set(dir / "backups", 7, 100);
        // An incomplete set may be checked too: it is the kind most worth checking.
        const Path stopped = dir / "backups/profile_backup_2025-03-09_10-00-00";
        write_file(stopped / "a.txt", "left by a stopped backup");
        TestWindow window(dir / "backups", dir / "home/tester");
        MainWindow& main_window = window.main_window();
        // Gives the test a fixed moment for the cancel: it waits until the job is held at this
        // text, presses Cancel, and only then lets the job go on.
        HeldJob held("Checking " + path_name(stopped) + "...");
        // Set before the check starts, so that the job cannot run past the point where it is to be
        // held.
        main_window.set_job_listener(held.listener());

        window.click("Backups...");
        QTableWidget& table = *main_window.backups_dialog()->table();
        select_rows(table, {0, 1});
        // A check takes one set at a time.
        QVERIFY(!window.button("Check Backup")->isEnabled());
        select_rows(table, {0});
        // Verify is refused for the incomplete set, while the click below shows that Check Backup
        // accepts it.
        QVERIFY(!window.button("Verify")->isEnabled());
        window.click("Check Backup");
        QTRY_VERIFY_WITH_TIMEOUT(held.holding(), 20000);
        QVERIFY(main_window.cancel_button()->isEnabled());
        // Pressed before the release; the other way round, so small a set could be finished before
        // the stop arrives.
        window.click("Cancel");
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        // The stop came before the first file was read, hence 0, and the cancelled check is told
        // as a warning.
        QCOMPARE(window.dialogs().shown.back(),
                 (ShownDialog{"warning", "Check Cancelled", "Check cancelled\n\nChecked 0 files before the stop."}));
        // Once no job is running there is nothing to cancel.
        QVERIFY(!main_window.cancel_button()->isEnabled());
        QCOMPARE(read_file(stopped / "a.txt"), std::string("left by a stopped backup"));
    }
};

VELLMORN_WINDOW_TEST(BackupsDialogTest)

}  // namespace vellmorn::testing

#include "backups_dialog_test.moc"
