// The window by keyboard: every button has an Alt key of its own, a job gives the focus
// back to the button that started it, and a question that overwrites files is answered No
// by Return.

#include "app/message_box_dialogs.h"
#include "app/qt_text.h"
#include "test_registry.h"
#include "test_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>

Q_DECLARE_METATYPE(vellmorn::DefaultAnswer)

namespace vellmorn::testing {

namespace {

// Where the tester's Chrome keeps its data.
Path chrome_data(const TempDir& dir) { return dir / "home/tester/AppData/Local/Google/Chrome/User Data"; }

// Presses Return where the keyboard is in the dialog.
void press_return(QWidget* dialog) {
    QWidget* focus = dialog->focusWidget();
    QTest::keyClick(focus != nullptr ? focus : dialog, Qt::Key_Return);
}

// Answers each message box the moment it shows, as a person would: Yes to a question with
// the mouse, Return to every other box. The titles of the boxes are noted in order.
class BoxAnswerer {
public:
    BoxAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            titles_ << box->windowTitle();
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                QTest::mouseClick(yes, Qt::LeftButton);
            } else {
                press_return(box);
            }
        });
        timer_.start(10);
    }
    const QStringList& titles() const { return titles_; }

private:
    QTimer timer_;
    QStringList titles_;
};

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void every_button_has_an_alt_key_of_its_own_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::newRow("Current Profile Only") << "Current Profile Only" << int(Qt::Key_U);
        QTest::newRow("Every Profile on This Machine") << "Every Profile on This Machine" << int(Qt::Key_E);
        QTest::newRow("Browse") << "Browse" << int(Qt::Key_W);
        QTest::newRow("Open Backup") << "Open Backup" << int(Qt::Key_O);
        QTest::newRow("Backups...") << "Backups..." << int(Qt::Key_K);
        QTest::newRow("Select Backup") << "Select Backup" << int(Qt::Key_S);
        QTest::newRow("Verify Backup") << "Verify Backup" << int(Qt::Key_V);
        QTest::newRow("Backup Profile") << "Backup Profile" << int(Qt::Key_B);
        QTest::newRow("Restore Profile") << "Restore Profile" << int(Qt::Key_R);
        QTest::newRow("Backup Chrome Only") << "Backup Chrome Only" << int(Qt::Key_H);
        QTest::newRow("Restore Chrome Only") << "Restore Chrome Only" << int(Qt::Key_M);
        QTest::newRow("Refresh") << "Refresh" << int(Qt::Key_F);
        QTest::newRow("Store unchanged files once")
            << "Store unchanged files once (link to the previous backup)" << int(Qt::Key_L);
        QTest::newRow("Cancel") << "Cancel" << int(Qt::Key_C);
    }

    // Alt and the letter press the button with that letter, and no other.
    void every_button_has_an_alt_key_of_its_own() {
        QFETCH(QString, button);
        QFETCH(int, key);
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester");
        QVERIFY(QTest::qWaitForWindowActive(&window.root()));
        // Cancel stops a job: it is pressed while the window is busy.
        if (button == "Cancel") window.main_window().set_busy(true);
        std::map<QString, std::unique_ptr<QSignalSpy>> clicks;
        for (QAbstractButton* candidate : window.root().findChildren<QAbstractButton*>()) {
            clicks[shown_text(*candidate)] = std::make_unique<QSignalSpy>(candidate, &QAbstractButton::clicked);
        }
        QCOMPARE(clicks.size(), std::size_t{14});

        QTest::keyClick(&window.root(), Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(clicks.at(button)->count(), 1);
        for (const auto& [text, spy] : clicks) {
            if (text != button) QVERIFY2(spy->isEmpty(), qPrintable(text + " was pressed too"));
        }
    }

    void a_job_gives_the_focus_back_to_its_button_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("set_manifest");  // empty: no set under the backup location
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("Backup Profile") << "Backup Profile"
                                        << "" << QStringList{"Start Profile Backup", "Backup Finished"};
        QTest::newRow("Backup Chrome Only") << "Backup Chrome Only"
                                            << "" << QStringList{"Start Chrome Backup", "Backup Finished"};
        QTest::newRow("Restore Profile") << "Restore Profile"
                                         << "{\"backup_type\": \"profile\"}"
                                         << QStringList{"Start Profile Restore", "Restore Finished"};
        // A Chrome set without its data: the job fails, and the focus comes back all the same.
        QTest::newRow("Restore Chrome Only")
            << "Restore Chrome Only"
            << "{\"backup_type\": \"chrome_only\"}" << QStringList{"Start Chrome Restore", "Restore Failed"};
        QTest::newRow("Verify Backup") << "Verify Backup"
                                       << "{\"backup_type\": \"profile\"}" << QStringList{"Verify Finished"};
    }

    // With the real message boxes: the button is pressed with Space, its job disables it
    // (the focus moves on), and once the final box is closed with Return the keyboard is on
    // the button again.
    void a_job_gives_the_focus_back_to_its_button() {
        QFETCH(QString, button);
        QFETCH(QString, set_manifest);
        QFETCH(QStringList, boxes);
        TempDir dir;
        const Path profile = dir / "home/tester";
        write_file(profile / "Documents/report.txt", "draft");
        write_file(chrome_data(dir) / "Default/Bookmarks", "bookmarks");
        if (!set_manifest.isEmpty()) make_backup_set(dir / "backups/set", from_qstring(set_manifest), 60);
        QWidget root;
        MessageBoxDialogs dialogs(&root);
        MainWindow main_window(root, dialogs, fixed_environment(dir / "backups", profile, false));
        root.show();
        QVERIFY(QTest::qWaitForWindowActive(&root));
        QPushButton* pressed = nullptr;
        for (QPushButton* candidate : root.findChildren<QPushButton*>()) {
            if (shown_text(*candidate) == button) pressed = candidate;
        }
        QVERIFY(pressed);
        pressed->setFocus(Qt::TabFocusReason);
        BoxAnswerer answerer;

        QTest::keyClick(pressed, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy() && QApplication::activeModalWidget() == nullptr, 20000);
        QCOMPARE(answerer.titles(), boxes);
        QTRY_COMPARE(root.focusWidget(), static_cast<QWidget*>(pressed));
    }

    // The letters of "Backup Profile" as the user reaches for it after a job: Alt+B starts
    // it, and the focus ends on it though it was elsewhere before.
    void a_job_started_by_its_alt_key_ends_with_the_focus_on_its_button() {
        TempDir dir;
        write_file(dir / "home/tester/Documents/report.txt", "draft");
        TestWindow window(dir / "backups", dir / "home/tester");
        MainWindow& main_window = window.main_window();
        QVERIFY(QTest::qWaitForWindowActive(&window.root()));
        main_window.backup_entry()->setFocus(Qt::TabFocusReason);
        window.dialogs().yes_no_answers = {true};

        QTest::keyClick(&window.root(), Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(window.dialogs().shown.size(), std::size_t{2}, 20000);
        QCOMPARE(window.dialogs().shown.back().title, std::string("Backup Finished"));
        QTRY_VERIFY(!main_window.is_busy());
        QCOMPARE(window.root().focusWidget(), static_cast<QWidget*>(main_window.backup_profile_button()));
    }

    void return_gives_the_default_answer_data() {
        QTest::addColumn<bool>("with_choices");
        QTest::addColumn<DefaultAnswer>("default_answer");
        QTest::addColumn<bool>("yes");
        QTest::newRow("question, Yes by default") << false << DefaultAnswer::yes << true;
        QTest::newRow("question, No by default") << false << DefaultAnswer::no << false;
        QTest::newRow("question with choices, Yes by default") << true << DefaultAnswer::yes << true;
        QTest::newRow("question with choices, No by default") << true << DefaultAnswer::no << false;
    }

    // The real dialogs, answered with Return as soon as they show.
    void return_gives_the_default_answer() {
        QFETCH(bool, with_choices);
        QFETCH(DefaultAnswer, default_answer);
        QFETCH(bool, yes);
        QWidget root;
        root.show();
        MessageBoxDialogs dialogs(&root);
        int shown = 0;
        QTimer presser;
        connect(&presser, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr || !dialog->isVisible()) return;
            ++shown;
            press_return(dialog);
        });
        presser.start(10);

        if (with_choices) {
            // The second choice is picked at the start, and Yes takes it.
            const auto chosen =
                dialogs.ask_yes_no_choosing("Question", "Go on?", {"first", "second"}, 1, default_answer);
            QCOMPARE(chosen.has_value(), yes);
            if (chosen) QCOMPARE(*chosen, std::size_t{1});
        } else {
            QCOMPARE(dialogs.ask_yes_no("Question", "Go on?", default_answer), yes);
        }
        QCOMPARE(shown, 1);
    }
};

VELLMORN_WINDOW_TEST(KeyboardTest)

}  // namespace vellmorn::testing

#include "keyboard_test.moc"
