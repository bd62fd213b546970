// "Schedule...": the window's choices become the scheduled task, read back into the dialog
// the next time and removed from it; the lines under the location tell of the last backup
// there and of the schedule, with a warning when its last run failed. The scheduler here
// keeps its task in memory: no test registers a task with the machine's scheduler.

#include "app/qt_text.h"
#include "app/schedule_dialog.h"
#include "app/window_styles.h"
#include "backupset/local_time.h"
#include "env/drive_volume.h"
#include "env/environment.h"
#include "jobs/command_line.h"
#include "jobs/scheduled_runs.h"
#include "test_registry.h"
#include "test_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

namespace vellmorn::testing {

namespace {

// A scheduler in memory stands in for the machine's own: the window registers, reads and removes
// its task through three callbacks, and the test looks at the same task through a shared KeptTask,
// where an empty optional means that nothing is scheduled. Most tests click in a real window with
// scripted answers and then check the kept task, the question asked and the label. The dialog
// itself is tried separately, with a timer acting as the person in front of it.
struct KeptTask {
    std::optional<ScheduledTask> task;
};

// The callbacks hold the shared pointer by value, so the task lives as long as the environment or
// the test needs it, and a second window built on the same pointer finds the task of the first.
// Tests without recorded runs leave runs_log empty.
EnvironmentSources scheduling(const std::shared_ptr<KeptTask>& kept, const Path& location, const Path& profile,
                              bool elevated, const Path& runs_log = {}) {
    EnvironmentSources environment = fixed_environment(location, profile, elevated);
    environment.task_scheduler = EnvironmentSources::TaskScheduler{
        .read = [kept] { return kept->task; },
        .register_task = [kept](const ScheduledTask& task) { kept->task = task; },
        .remove = [kept] { kept->task.reset(); }};
    environment.runs_log_folder = runs_log;
    return environment;
}

// The local time days ago, as a set folder's name holds it.
LocalTime days_ago(int days) { return local_time_at(std::chrono::system_clock::now() - std::chrono::hours(24 * days)); }

// Runs act on the schedule dialog once it is open, as a person would.
std::optional<ScheduleAnswer> answer_dialog(const ScheduleQuestion& question, std::function<void(QDialog&)> act) {
    // The call at the end returns only when the dialog is closed, so the timer has to be started
    // before it and fires while the dialog is open. That is also why the callback may refer to the
    // local variables here.
    QWidget parent;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The dialog may not be up at the first tick. Nothing is done then, and the next tick, 10
        // ms later, looks again.
        if (dialog == nullptr || !dialog->isVisible()) return;
        // Stopped before acting: act can let further events run, and a second tick would act on
        // the dialog twice.
        person.stop();
        act(*dialog);
    });
    person.start(10);
    return ask_schedule_in_dialog(&parent, question);
}

// Gives a null pointer when no button shows the text. One test relies on that to see that Remove
// Schedule is not offered; the callers that click the result need the button to exist.
QAbstractButton* button_of(QDialog& dialog, const QString& text) {
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (shown_text(*button) == text) return button;
    }
    return nullptr;
}

}  // namespace

// Covers the way from the window's choices to the task and back, the rights a task needs, the two
// lines under the location, and the dialog's own controls.
class ScheduleWindowTest : public QObject {
    Q_OBJECT

private slots:
    void the_choices_are_scheduled_read_back_and_removed() {
        TempDir dir;
        auto kept = std::make_shared<KeptTask>();
        TestWindow window(scheduling(kept, dir / "backups", dir / "home/tester", false));
        MainWindow& main_window = window.main_window();
        QCOMPARE(main_window.schedule_label()->text(), QString("No backup is scheduled."));
        // The boxes are checked at the start, so each click takes one out. Boxes 1 and 2 are left,
        // which become "Documents,Pictures" in the arguments below.
        for (const int box : {0, 3, 4, 5, 6}) main_window.item_box(box)->click();  // Documents and Pictures stay
        // The box is on at the start. This click turns it off, which is what puts --full into the
        // arguments.
        window.click("Store unchanged files once (link to the previous backup)");
        // Weekdays count from Monday as 0, so 4 is the Friday that the texts below name.
        window.dialogs().schedule_answers = {
            ScheduleAnswer{.times = {.weekly = true, .weekday = 4, .hour = 7, .minute = 5, .keep = 5}}};
        window.click("Schedule...");

        QVERIFY(kept->task.has_value());
        // Refers into the kept optional, so it may be read only until the second click on the
        // button, which removes the task.
        const ScheduledTask& task = *kept->task;
        QCOMPARE(task.program, get_app_path());
        QCOMPARE(task.repeat, Repeat::weekly);
        QCOMPARE(task.weekday, 4);
        QCOMPARE(task.hour, 7);
        QCOMPARE(task.minute, 5);
        QVERIFY(!task.highest_privileges);
        std::vector<std::string> expected{"--backup-profile", "--location", path_text(dir / "backups")};
        // On Windows the drive of the temporary folder has a volume to find it by.
        if (const std::optional<std::string> volume = drive_volume_of(dir / "backups")) {
            // The volume belongs right behind the location: the arguments are compared as a list,
            // so their order counts too.
            expected.insert(expected.end(), {"--volume", *volume});
        }
        expected.insert(expected.end(), {"--full", "--folders", "Documents,Pictures", "--keep", "5", "--scheduled"});
        QCOMPARE(task.arguments, expected);
        QCOMPARE(window.dialogs().shown.back().title, std::string("Backup Scheduled"));
        // Only the start of the text is compared, because the date after "next on Friday" depends
        // on the day the test runs.
        QVERIFY(window.dialogs().shown.back().text.starts_with("Every Friday at 07:05, next on Friday "));
        QVERIFY(main_window.schedule_label()->text().startsWith("Scheduled: Every Friday at 07:05, next on Friday "));

        // The next time the dialog starts from the schedule, and removes it.
        window.dialogs().schedule_answers = {ScheduleAnswer{.remove = true}};
        window.click("Schedule...");
        // These values were not kept by the window's dialog but come back out of the task: 5, for
        // example, went into the arguments as "--keep", "5" and is read from there again.
        const ScheduleQuestion& asked = window.dialogs().schedule_questions.back();
        QVERIFY(asked.scheduled);
        QVERIFY(asked.times.weekly);
        QCOMPARE(asked.times.weekday, 4);
        QCOMPARE(asked.times.hour, 7);
        QCOMPARE(asked.times.keep, std::size_t{5});
        QVERIFY(asked.now.starts_with("Now: Every Friday at 07:05"));
        // The answer to remove was carried out by the same click, after the question had been
        // recorded.
        QVERIFY(!kept->task.has_value());
        QCOMPARE(window.dialogs().shown.back().title, std::string("Schedule Removed"));
        QCOMPARE(main_window.schedule_label()->text(), QString("No backup is scheduled."));

        // Cancelled: nothing changes.
        window.click("Schedule...");
        // No answer was left in the script for this click, which counts as cancelling. The task
        // was already gone, so the question also has to say that nothing is scheduled.
        QVERIFY(!kept->task.has_value());
        QVERIFY(!window.dialogs().schedule_questions.back().scheduled);

        // A task of another form under the program's name: it may be replaced or removed.
        kept->task = ScheduledTask{.program = get_app_path(), .arguments = {"--check", "x"}};
        // The arguments are no profile backup, so no times can be read from them. The question
        // still reports a schedule, since otherwise the dialog would offer no way to remove it.
        window.click("Schedule...");
        QVERIFY(window.dialogs().schedule_questions.back().scheduled);
        QVERIFY(window.dialogs().schedule_questions.back().now.starts_with("A schedule is there that this version "
                                                                          "cannot read"));
    }

    // Every profile takes an administrator's task, which runs elevated.
    void every_profile_is_scheduled_only_by_an_administrator() {
        for (const bool elevated : {false, true}) {
            TempDir dir;
            auto kept = std::make_shared<KeptTask>();
            TestWindow window(scheduling(kept, dir / "backups", dir / "home/tester", elevated));
            window.click("Every Profile on This Machine");
            window.dialogs().schedule_answers = {ScheduleAnswer{.times = {.hour = 18, .minute = 30}}};
            window.click("Schedule...");
            // One comparison for both rounds: a task must exist with administrator rights and must
            // not exist without them.
            QCOMPARE(kept->task.has_value(), elevated);
            if (elevated) {
                QVERIFY(kept->task->highest_privileges);
                // Only the presence of the word is checked here; the full order of the arguments
                // is the matter of the test above.
                const std::vector<std::string>& words = kept->task->arguments;
                QVERIFY(std::find(words.begin(), words.end(), "--every-profile") != words.end());
            } else {
                QCOMPARE(window.dialogs().shown.back().kind, std::string("error"));
                QVERIFY(window.dialogs().shown.back().text.find("administrator") != std::string::npos);
            }
        }
    }

    void a_failed_scheduled_run_is_warned_about() {
        TempDir dir;
        auto kept = std::make_shared<KeptTask>();
        // The task backs up to "stick" while the window shows "backups": the schedule line must
        // speak of the task whatever location is shown.
        kept->task = ScheduledTask{.hour = 18, .minute = 30, .program = get_app_path(),
                                   .arguments = {"--backup-profile", "--location", path_text(dir / "stick"),
                                                 "--scheduled"}};
        const Path runs_log = dir / "state";
        record_scheduled_run(runs_log, {2026, 12, 19, 18, 30, 2}, EXIT_DONE, "Backup Complete\n\nBacked up: all.");
        {
            // The last run went well, so the label keeps its normal style. This window is closed
            // before the next run is recorded, and a new one has to pick that up from the log at
            // its start.
            TestWindow window(scheduling(kept, dir / "backups", dir / "home/tester", false, runs_log));
            QCOMPARE(window.main_window().schedule_label()->property(STYLE_PROPERTY).toString(),
                     QString(STATUS_STYLE));
        }
        // A later run than the one of the 19th, and a failed one: the latest result decides about
        // the warning, not the earlier success.
        record_scheduled_run(runs_log, {2026, 12, 20, 18, 30, 1}, EXIT_FAILED,
                             "Backup Failed\n\nThe backup drive of E:\\Backups is not connected.");
        TestWindow window(scheduling(kept, dir / "backups", dir / "home/tester", false, runs_log));
        const QLabel& label = *window.main_window().schedule_label();
        QVERIFY(label.text().startsWith("Scheduled: Every day at 18:30, next on "));
        // The title "Backup Failed" and the blank line after it are left out of the label, and the
        // time is shown without its second.
        QVERIFY2(label.text().endsWith("\nThe scheduled backup of 2026-12-20 18:30 failed. The backup drive of "
                                       "E:\\Backups is not connected."),
                 qPrintable(label.text()));
        QCOMPARE(label.property(STYLE_PROPERTY).toString(), QString(WARNING_STYLE));
    }

    // The real dialog: what is chosen in it is the answer; Remove Schedule only for a schedule.
    void the_dialog_answers_what_is_chosen_in_it() {
        const ScheduleQuestion fresh{.backup = "The backup of the profile", .now = "No backup is scheduled now."};
        // Both flags start with the value that would fail the test, so the checks below hold only
        // if the callback ran and saw the dialog.
        bool offered_removal = true;
        bool weekday_enabled_first = true;
        const auto saved = answer_dialog(fresh, [&](QDialog& dialog) {
            offered_removal = button_of(dialog, "Remove Schedule") != nullptr;
            // The controls are found by their object names, so a name changed in the dialog gives
            // a null pointer here.
            auto* weekday = dialog.findChild<QComboBox*>("schedule_weekday");
            // Read before the weekly button is clicked: a new schedule starts as a daily one,
            // where the weekday has no meaning and cannot be set.
            weekday_enabled_first = weekday->isEnabled();
            button_of(dialog, "Every week on")->click();
            // The index in the list is the weekday's number itself, so 2 comes back as weekday 2
            // in the answer.
            weekday->setCurrentIndex(2);
            dialog.findChild<QTimeEdit*>("schedule_time")->setTime(QTime(6, 45));
            dialog.findChild<QSpinBox*>("schedule_keep")->setValue(3);
            // Return stands for the button that saves, so the answer comes back with a value and
            // without the wish to remove.
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        QVERIFY(!offered_removal);
        QVERIFY(!weekday_enabled_first);
        QVERIFY(saved.has_value());
        QVERIFY(!saved->remove);
        QVERIFY(saved->times.weekly);
        QCOMPARE(saved->times.weekday, 2);
        QCOMPARE(saved->times.hour, 6);
        QCOMPARE(saved->times.minute, 45);
        QCOMPARE(saved->times.keep, std::size_t{3});

        ScheduleQuestion scheduled = fresh;
        scheduled.scheduled = true;
        scheduled.times = {.weekly = true, .weekday = 6, .hour = 21};
        const auto removed = answer_dialog(scheduled, [](QDialog& dialog) {
            // Alt+R is the keyboard shortcut of Remove Schedule, so this checks the button and its
            // mnemonic together.
            QTest::keyClick(&dialog, Qt::Key_R, Qt::AltModifier);
        });
        QVERIFY(removed.has_value());
        QVERIFY(removed->remove);
        // Cancelling gives no answer at all, which callers must tell apart from an answer that
        // asks for removal.
        const auto cancelled = answer_dialog(scheduled, [](QDialog& dialog) { dialog.reject(); });
        QVERIFY(!cancelled.has_value());
        // Saving without touching anything must give back the times the dialog was opened with:
        // weekly, day 6, 21 o'clock.
        const auto kept = answer_dialog(scheduled, [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        QVERIFY(kept.has_value());
        QVERIFY(kept->times.weekly);
        QCOMPARE(kept->times.weekday, 6);
        QCOMPARE(kept->times.hour, 21);
    }

    void the_last_backup_is_told_in_days() {
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester");
        QCOMPARE(window.main_window().last_backup_label()->text(), QString("Last backup: none in this location"));
        // The stamp in the folder's name and the age of 3 * 24 * 3600 = 259200 seconds both say
        // three days, so the two do not contradict each other.
        make_backup_set(dir / "backups" / ("profile_backup_" + format_folder_stamp(days_ago(3))),
                        manifest_of_type("profile"), 3 * 24 * 3600);
        // The set was made while the window was open, so the label is checked only after Refresh
        // has looked at the location again.
        window.click("Refresh");
        QCOMPARE(window.main_window().last_backup_label()->text(), QString("Last backup: 3 days ago"));
    }
};

VELLMORN_WINDOW_TEST(ScheduleWindowTest)

}  // namespace vellmorn::testing

#include "schedule_window_test.moc"
