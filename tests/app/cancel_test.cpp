// Stopping a job from the window: the Cancel button, enabled only while a job runs, and
// the question when the window is closed mid-job.

#include "app/message_box_dialogs.h"
#include "app/qt_text.h"
#include "env/fs_queries.h"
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
#include <fstream>

namespace vellmorn::testing {

namespace fs = std::filesystem;

namespace {

// Large enough that the job is still copying when the test, right after starting it,
// asks it to stop: it copies for a good part of a second even on a fast disk.
constexpr std::size_t FILM_SIZE = std::size_t{128} << 20;

void write_large_file(const Path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const std::string block(std::size_t{1} << 20, 'f');
    for (std::size_t written = 0; written < FILM_SIZE; written += block.size()) out.write(block.data(), block.size());
}

// A profile whose backup takes a while: small files, then a large one.
Path slow_profile(const TempDir& dir) {
    const Path profile = dir / "home/tester";
    for (int i = 0; i < 20; ++i) write_file(profile / "Documents" / ("letter " + std::to_string(i) + ".txt"), "text");
    write_large_file(profile / "Videos/film.bin");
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
        const Path profile = slow_profile(dir);
        make_backup_set(dir / "backups/earlier", manifest_of_type("profile"), 3600);
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        QVERIFY(!main_window.cancel_button()->isEnabled());

        window.dialogs().yes_no_answers = {true};
        window.click("Backup Profile");
        QVERIFY(main_window.is_busy());
        QVERIFY(main_window.cancel_button()->isEnabled());
        window.click("Cancel");
        QVERIFY(!main_window.cancel_button()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 60000);

        const ShownDialog& last = window.dialogs().shown.back();
        QCOMPARE(last.kind, std::string("warning"));
        QCOMPARE(last.title, std::string("Backup Cancelled"));
        QVERIFY2(last.text.starts_with("Backup cancelled\n\nThe incomplete backup was removed:\n" +
                                       path_text(dir / "backups")),
                 last.text.c_str());
        // Only the earlier set is left: no new set, no temporary file, no manifest.
        QCOMPARE(names_in(dir / "backups"), std::vector<std::string>{"earlier"});
        QCOMPARE(to_qstring(main_window.status_text()), QString("Backup cancelled"));
        QCOMPARE(to_qstring(main_window.summary_text()), QString("Last result: Cancelled"));
        QVERIFY(main_window.progress_percent() < 100.0);
        QCOMPARE(main_window.current_restore_path()->native(), (dir / "backups/earlier").native());
        QVERIFY(action_buttons_enabled(main_window));
        QVERIFY(!main_window.cancel_button()->isEnabled());
    }

    void cancel_stops_a_restore_and_says_what_it_restored() {
        TempDir dir;
        const Path profile = slow_profile(dir);
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        window.dialogs().yes_no_answers = {true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 60000);
        write_file(profile / "Videos/film.bin", "the film as it was");

        window.dialogs().yes_no_answers = {true};
        window.click("Restore Profile");
        window.click("Cancel");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 60000);
        const ShownDialog& last = window.dialogs().shown.back();
        QCOMPARE(last.kind, std::string("warning"));
        QCOMPARE(last.title, std::string("Restore Cancelled"));
        // Where the stop landed decides the lists; the film, copied last, was not reached.
        QVERIFY2(last.text.starts_with("Restore cancelled\n\nRestored: "), last.text.c_str());
        QVERIFY2(last.text.find("\nStopped part-way: ") != std::string::npos, last.text.c_str());
        QVERIFY2(last.text.find("\nNot restored: ") != std::string::npos, last.text.c_str());
        QVERIFY2(last.text.find("tester:Videos") != std::string::npos, last.text.c_str());
        QCOMPARE(read_file(profile / "Videos/film.bin"), std::string("the film as it was"));
        QCOMPARE(names_in(profile / "Videos"), std::vector<std::string>{"film.bin"});
        QCOMPARE(to_qstring(main_window.status_text()), QString("Restore cancelled"));
        QCOMPARE(to_qstring(main_window.summary_text()), QString("Last result: Cancelled"));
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
        const Path profile = slow_profile(dir);
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        window.dialogs().yes_no_answers = {true, false};
        window.click("Backup Profile");
        QVERIFY(!window.root().close());
        QVERIFY(window.root().isVisible());
        QCOMPARE(window.dialogs().shown.back(), (ShownDialog{"question", "Stop the Job?", STOP_QUESTION}));
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 60000);
        QCOMPARE(window.dialogs().shown.back().title, std::string("Backup Finished"));
        QVERIFY(window.root().isVisible());
        QVERIFY(is_file(*main_window.current_restore_path() / "backup_manifest.json"));
        // Idle, the window closes without a question.
        const std::size_t shown = window.dialogs().shown.size();
        QVERIFY(window.root().close());
        QCOMPARE(window.dialogs().shown.size(), shown);
    }

    void closing_mid_job_with_yes_stops_it_and_closes_once_it_ended() {
        TempDir dir;
        const Path profile = slow_profile(dir);
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        window.dialogs().yes_no_answers = {true, true};
        window.click("Backup Profile");
        QVERIFY(!window.root().close());
        QCOMPARE(window.dialogs().shown.back(), (ShownDialog{"question", "Stop the Job?", STOP_QUESTION}));
        QVERIFY(!main_window.cancel_button()->isEnabled());
        // Open until the job has ended and said so.
        QVERIFY(window.root().isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!window.root().isVisible(), 60000);
        QVERIFY(!main_window.is_busy());
        QCOMPARE(window.dialogs().shown.back().title, std::string("Backup Cancelled"));
        QVERIFY(fs::is_empty(dir / "backups"));
    }

    // With the real message boxes, the stopped job's final dialog is shown, and read,
    // before the window closes: closing does not take it away unseen.
    void the_final_dialog_of_a_stop_is_read_before_the_window_closes() {
        TempDir dir;
        const Path profile = slow_profile(dir);
        QWidget root;
        MessageBoxDialogs dialogs(&root);
        MainWindow main_window(root, dialogs, fixed_environment(dir / "backups", profile, false));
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
        QVERIFY(!root.close());
        QTRY_VERIFY_WITH_TIMEOUT(!root.isVisible(), 60000);
        QCOMPARE(boxes, (std::vector<std::pair<QString, bool>>{
                            {"Start Profile Backup", true}, {"Stop the Job?", true}, {"Backup Cancelled", true}}));
        QVERIFY(fs::is_empty(dir / "backups"));
    }
};

VELLMORN_WINDOW_TEST(CancelTest)

}  // namespace vellmorn::testing

#include "cancel_test.moc"
