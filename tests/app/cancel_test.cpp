// Stopping a job from the window: the Cancel button, enabled only while a job runs, and
// the question when the window is closed mid-job. The job is held at a known status line
// while the test stops it or closes the window, so each stop lands at the same point of
// the work, however the threads are timed.

#include "app/message_box_dialogs.h"
#include "app/qt_text.h"
#include "env/fs_queries.h"
#include "held_job.h"
#include "test_registry.h"
#include "test_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

namespace vellmorn::testing {

namespace fs = std::filesystem;

namespace {

// The status lines at which the tests hold a job: its letters are copied, its film not begun.
const std::string BACKING_UP_VIDEOS = "Backing up tester - Videos...";
const std::string RESTORING_VIDEOS = "Restoring tester - Videos...";

// A profile of small files: letters in Documents, a film in Videos and a loose file, which
// a job copies in that order.
Path profile_with_film(const TempDir& dir) {
    const Path profile = dir / "home/tester";
    for (int i = 0; i < 20; ++i) write_file(profile / "Documents" / ("letter " + std::to_string(i) + ".txt"), "text");
    write_file(profile / "Videos/film.bin", "the film");
    write_file(profile / "notes.txt", "loose");
    return profile;
}

std::vector<std::string> names_in(const Path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(path_name(entry.path()));
    return names;
}

bool action_buttons_enabled(MainWindow& main_window) {
    for (QPushButton* button :
         {main_window.backup_profile_button(), main_window.restore_profile_button(), main_window.backup_chrome_button(),
          main_window.restore_chrome_button(), main_window.refresh_button()}) {
        if (!button->isEnabled()) return false;
    }
    return true;
}

const std::string STOP_QUESTION =
    "A backup is running.\n\nStop it and close the window? The incomplete backup will be removed.";

}  // namespace

class CancelTest : public QObject {
    Q_OBJECT

private slots:
    void cancel_stops_a_backup_and_removes_its_set() {
        TempDir dir;
        const Path profile = profile_with_film(dir);
        make_backup_set(dir / "backups/earlier", manifest_of_type("profile"), 3600);
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        HeldJob held(BACKING_UP_VIDEOS);
        main_window.set_job_listener(held.listener());
        QVERIFY(!main_window.cancel_button()->isEnabled());

        window.dialogs().yes_no_answers = {true};
        window.click("Backup Profile");
        QVERIFY(main_window.is_busy());
        QVERIFY(main_window.cancel_button()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(held.holding(), 60000);
        QVERIFY(main_window.cancel_button()->isEnabled());
        window.click("Cancel");
        QVERIFY(!main_window.cancel_button()->isEnabled());
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 60000);

        const ShownDialog& last = window.dialogs().shown.back();
        QCOMPARE(last.kind, std::string("warning"));
        QCOMPARE(last.title, std::string("Backup Cancelled"));
        QVERIFY2(last.text.starts_with("Backup cancelled\n\nThe incomplete backup was removed:\n" +
                                       path_text(dir / "backups")),
                 last.text.c_str());
        // Only the earlier set is left: no new set, no temporary file, no manifest.
        QCOMPARE(entries_but_log(dir / "backups"), std::vector<std::string>{"earlier"});
        QCOMPARE(to_qstring(main_window.status_text()), QString("Backup cancelled"));
        QCOMPARE(to_qstring(main_window.summary_text()), QString("Last result: Cancelled"));
        // The bar stayed where the stop found the job: the letters done, the film not.
        QVERIFY(main_window.progress_percent() < 100.0);
        QVERIFY2(main_window.progress_text().starts_with("20 of 22 files"), main_window.progress_text().c_str());
        QCOMPARE(main_window.current_restore_path()->native(), (dir / "backups/earlier").native());
        QVERIFY(action_buttons_enabled(main_window));
        QVERIFY(!main_window.cancel_button()->isEnabled());
    }

    void cancel_stops_a_restore_and_says_what_it_restored() {
        TempDir dir;
        const Path profile = profile_with_film(dir);
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        window.dialogs().yes_no_answers = {true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 60000);
        QCOMPARE(window.dialogs().shown.back().title, std::string("Backup Finished"));
        fs::remove(profile / "Documents/letter 0.txt");
        write_file(profile / "Videos/film.bin", "the film as it was");
        fs::remove(profile / "notes.txt");

        HeldJob held(RESTORING_VIDEOS);
        main_window.set_job_listener(held.listener());
        window.dialogs().yes_no_answers = {true};
        window.click("Restore Profile");
        QVERIFY(main_window.cancel_button()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(held.holding(), 60000);
        window.click("Cancel");
        QVERIFY(!main_window.cancel_button()->isEnabled());
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 60000);

        // The letters were restored; the stop came as Videos began, and the loose file
        // was not reached.
        const ShownDialog& last = window.dialogs().shown.back();
        QCOMPARE(last.kind, std::string("warning"));
        QCOMPARE(last.title, std::string("Restore Cancelled"));
        QCOMPARE(to_qstring(last.text),
                 QString("Restore cancelled\n\nRestored: tester:Documents\nStopped part-way: tester:Videos\nNot "
                         "restored: tester:Loose Files\n\nFiles restored before the stop stay restored; the file "
                         "that was being restored then is unchanged."));
        QCOMPARE(read_file(profile / "Documents/letter 0.txt"), std::string("text"));
        QCOMPARE(read_file(profile / "Videos/film.bin"), std::string("the film as it was"));
        QCOMPARE(names_in(profile / "Videos"), std::vector<std::string>{"film.bin"});
        QVERIFY(!path_exists(profile / "notes.txt"));
        QCOMPARE(to_qstring(main_window.status_text()), QString("Restore cancelled"));
        QCOMPARE(to_qstring(main_window.summary_text()), QString("Last result: Cancelled"));
        QVERIFY(!main_window.cancel_button()->isEnabled());
    }

    // The bar's own text follows the job and ends with every file and byte.
    void the_bar_shows_files_and_size_done() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        write_file(profile / "Documents/report.txt", std::string(1536, 'r'));
        write_file(profile / "notes.txt", "loose");
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        QVERIFY(!main_window.progress()->isTextVisible());
        QCOMPARE(main_window.progress_text(), std::string());
        window.dialogs().yes_no_answers = {true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        QCOMPARE(window.dialogs().shown.back().title, std::string("Backup Finished"));
        QCOMPARE(main_window.progress()->value(), 100);
        QCOMPARE(to_qstring(main_window.progress_text()), QString::fromUtf8("2 of 2 files \u00b7 1.5 KB of 1.5 KB"));
        QVERIFY(main_window.progress()->isTextVisible());
        QCOMPARE(main_window.progress()->text(), to_qstring(main_window.progress_text()));
    }

    void closing_mid_job_asks_and_no_keeps_it_running() {
        TempDir dir;
        const Path profile = profile_with_film(dir);
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        HeldJob held(BACKING_UP_VIDEOS);
        main_window.set_job_listener(held.listener());
        window.dialogs().yes_no_answers = {true, false};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(held.holding(), 60000);
        QVERIFY(!window.root().close());
        QVERIFY(window.root().isVisible());
        QCOMPARE(window.dialogs().shown.back(), (ShownDialog{"question", "Stop the Job?", STOP_QUESTION, "", {}, 0, DefaultAnswer::no}));
        QVERIFY(main_window.cancel_button()->isEnabled());
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 60000);
        QCOMPARE(window.dialogs().shown.back().title, std::string("Backup Finished"));
        QVERIFY(window.root().isVisible());
        QVERIFY(is_file(*main_window.current_restore_path() / "backup_manifest.json"));
        QCOMPARE(read_file(*main_window.current_restore_path() / "Profiles/tester/ProfileFolders/Videos/film.bin"),
                 std::string("the film"));
        // Idle, the window closes without a question.
        const std::size_t shown = window.dialogs().shown.size();
        QVERIFY(window.root().close());
        QCOMPARE(window.dialogs().shown.size(), shown);
    }

    // The job ends by itself while the question is open: its final dialog comes, and the
    // question, no longer true, goes; the window stays and nothing was stopped.
    void the_close_question_goes_when_the_job_ends_behind_it() {
        TempDir dir;
        const Path profile = profile_with_film(dir);
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        HeldJob held(BACKING_UP_VIDEOS);
        main_window.set_job_listener(held.listener());
        window.dialogs().yes_no_answers = {true, true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(held.holding(), 60000);
        window.dialogs().while_asking = [&] {
            held.release();
            QVERIFY(QTest::qWaitFor([&] { return !main_window.is_busy(); }, 60000));
        };
        QVERIFY(!window.root().close());
        QVERIFY(window.root().isVisible());
        QCOMPARE(window.dialogs().withdrawn, 1);
        const std::vector<ShownDialog>& shown = window.dialogs().shown;
        QCOMPARE(shown.at(shown.size() - 2), (ShownDialog{"question", "Stop the Job?", STOP_QUESTION, "", {}, 0, DefaultAnswer::no}));
        QCOMPARE(shown.back().title, std::string("Backup Finished"));
        QVERIFY(is_file(*main_window.current_restore_path() / "backup_manifest.json"));
        QVERIFY(window.root().close());
    }

    void cancel_says_it_is_stopping_at_once() {
        TempDir dir;
        const Path profile = profile_with_film(dir);
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        HeldJob held(BACKING_UP_VIDEOS);
        main_window.set_job_listener(held.listener());
        window.dialogs().yes_no_answers = {true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(held.holding(), 60000);
        window.click("Cancel");
        QCOMPARE(to_qstring(main_window.status_text()), QString("Stopping\u2026"));
        QVERIFY(!main_window.cancel_button()->isEnabled());
        held.release();
        // What the job still posts before it ends does not replace it.
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 60000);
        QCOMPARE(to_qstring(main_window.status_text()), QString("Backup cancelled"));
        QCOMPARE(window.dialogs().shown.back().title, std::string("Backup Cancelled"));
    }

    void closing_mid_job_with_yes_stops_it_and_closes_once_it_ended() {
        TempDir dir;
        const Path profile = profile_with_film(dir);
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        HeldJob held(BACKING_UP_VIDEOS);
        main_window.set_job_listener(held.listener());
        window.dialogs().yes_no_answers = {true, true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(held.holding(), 60000);
        QVERIFY(!window.root().close());
        QCOMPARE(window.dialogs().shown.back(), (ShownDialog{"question", "Stop the Job?", STOP_QUESTION, "", {}, 0, DefaultAnswer::no}));
        QVERIFY(!main_window.cancel_button()->isEnabled());
        // Open until the job has ended and said so; the job waits for the test here.
        QVERIFY(window.root().isVisible());
        QVERIFY(main_window.is_busy());
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!window.root().isVisible(), 60000);
        QVERIFY(!main_window.is_busy());
        QCOMPARE(window.dialogs().shown.back().title, std::string("Backup Cancelled"));
        QVERIFY(entries_but_log(dir / "backups").empty());
    }

    // With the real message boxes: the question whether to stop goes as the job's final
    // dialog comes, and is not there behind it afterwards.
    void a_real_close_question_goes_when_the_job_ends_behind_it() {
        TempDir dir;
        const Path profile = profile_with_film(dir);
        QWidget root;
        MessageBoxDialogs dialogs(&root);
        MainWindow main_window(root, dialogs, fixed_environment(dir / "backups", profile, false));
        HeldJob held(BACKING_UP_VIDEOS);
        main_window.set_job_listener(held.listener());
        root.show();
        // Answers every box but the question whether to stop: that one is left open, and the
        // job let go, as when a person hesitates.
        std::vector<QString> boxes;
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            if (!boxes.empty() && boxes.back() == box->windowTitle()) return;
            boxes.push_back(box->windowTitle());
            if (box->windowTitle() == "Stop the Job?") {
                held.release();
                return;
            }
            QAbstractButton* answer = box->button(QMessageBox::Yes);
            (answer != nullptr ? answer : box->button(QMessageBox::Ok))->click();
        });
        answerer.start(10);

        main_window.run_control("Backup Profile", [&] { main_window.start_backup_profile(); });
        QTRY_VERIFY_WITH_TIMEOUT(held.holding(), 60000);
        QVERIFY(!root.close());
        QVERIFY(root.isVisible());
        QVERIFY(!main_window.is_busy());
        QCOMPARE(boxes, (std::vector<QString>{"Start Profile Backup", "Stop the Job?", "Backup Finished"}));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(is_file(*main_window.current_restore_path() / "backup_manifest.json"));
    }

    // With the real message boxes, the stopped job's final dialog is shown, and read,
    // before the window closes: closing does not take it away unseen.
    void the_final_dialog_of_a_stop_is_read_before_the_window_closes() {
        TempDir dir;
        const Path profile = profile_with_film(dir);
        QWidget root;
        MessageBoxDialogs dialogs(&root);
        MainWindow main_window(root, dialogs, fixed_environment(dir / "backups", profile, false));
        HeldJob held(BACKING_UP_VIDEOS);
        main_window.set_job_listener(held.listener());
        root.show();
        // Answers every box as a person would (Yes to the questions), noting whether the
        // window was still open then.
        std::vector<std::pair<QString, bool>> boxes;
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            boxes.emplace_back(box->windowTitle(), root.isVisible());
            QAbstractButton* answer = box->button(QMessageBox::Yes);
            (answer != nullptr ? answer : box->button(QMessageBox::Ok))->click();
        });
        answerer.start(10);

        main_window.run_control("Backup Profile", [&] { main_window.start_backup_profile(); });
        QVERIFY(main_window.is_busy());
        QTRY_VERIFY_WITH_TIMEOUT(held.holding(), 60000);
        QVERIFY(!root.close());
        QVERIFY(root.isVisible());
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!root.isVisible(), 60000);
        QCOMPARE(boxes, (std::vector<std::pair<QString, bool>>{
                            {"Start Profile Backup", true}, {"Stop the Job?", true}, {"Backup Cancelled", true}}));
        QVERIFY(entries_but_log(dir / "backups").empty());
    }
};

VELLMORN_WINDOW_TEST(CancelTest)

}  // namespace vellmorn::testing

#include "cancel_test.moc"
