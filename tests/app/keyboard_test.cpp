// The window by keyboard: every button has an Alt key of its own, in the window and in each
// of its dialogs, a job gives the focus back to the button that started it, and a question
// that overwrites files is answered No by Return, as a final dialog is answered OK by Return
// after its details were shown.

#include "app/backups_dialog.h"
#include "app/message_box_dialogs.h"
#include "app/qt_text.h"
#include "backupset/manifest.h"
#include "test_registry.h"
#include "test_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

Q_DECLARE_METATYPE(vellmorn::DefaultAnswer)

namespace vellmorn::testing {

namespace fs = std::filesystem;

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

// The labels of the buttons a person sees in the dialog.
QStringList button_labels(const QWidget& dialog) {
    QStringList labels;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->isVisible()) labels << button->text();
    }
    return labels;
}

// The button of the dialog that shows this text, or nullptr.
QAbstractButton* button_showing(const QWidget& dialog, const QString& text) {
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->isVisible() && shown_text(*button) == text) return button;
    }
    return nullptr;
}

// The labels of the buttons of the dialog that open shows and waits for, read once ready
// says the dialog is as it should be read; the dialog is closed then.
QStringList labels_of_modal_dialog(const std::function<void()>& open,
                                   const std::function<bool(QWidget&)>& ready = [](QWidget&) { return true; }) {
    QStringList labels;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || !ready(*dialog)) return;
        labels = button_labels(*dialog);
        reader.stop();
        dialog->reject();
    });
    reader.start(10);
    open();
    return labels;
}

// A question the window asked with the scripted dialogs, for the real dialog to ask again.
ShownDialog last_question(TestWindow& window) {
    for (auto shown = window.dialogs().shown.rbegin(); shown != window.dialogs().shown.rend(); ++shown) {
        if (shown->kind == "question") return *shown;
    }
    QTest::qFail("no question was asked", __FILE__, __LINE__);
    return {};
}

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
        QTest::newRow("Verify Backup") << "Verify Backup" << int(Qt::Key_Y);
        QTest::newRow("Backup Profile") << "Backup Profile" << int(Qt::Key_B);
        QTest::newRow("Restore Profile") << "Restore Profile" << int(Qt::Key_R);
        QTest::newRow("Backup Chrome Only") << "Backup Chrome Only" << int(Qt::Key_H);
        QTest::newRow("Restore Chrome Only") << "Restore Chrome Only" << int(Qt::Key_M);
        QTest::newRow("Refresh") << "Refresh" << int(Qt::Key_F);
        QTest::newRow("Schedule...") << "Schedule..." << int(Qt::Key_L);
        QTest::newRow("Store unchanged files once")
            << "Store unchanged files once (link to the previous backup)" << int(Qt::Key_G);
        QTest::newRow("Cancel") << "Cancel" << int(Qt::Key_C);
        for (const auto& [box, key] : {std::pair{"Desktop", Qt::Key_D}, {"Documents", Qt::Key_N},
                                       {"Pictures", Qt::Key_P}, {"Music", Qt::Key_I}, {"Downloads", Qt::Key_A},
                                       {"Videos", Qt::Key_V}, {"Loose files in the profile root", Qt::Key_T}}) {
            QTest::newRow(box) << box << int(key);
        }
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
        // A box of the "Included" box shows its size once counted, after its name.
        const QRegularExpression size(QStringLiteral(" \\([0-9.,]+ (bytes?|KB|MB|GB|TB)\\)$"));
        for (QAbstractButton* candidate : window.root().findChildren<QAbstractButton*>()) {
            clicks[shown_text(*candidate).remove(size)] = std::make_unique<QSignalSpy>(candidate, &QAbstractButton::clicked);
        }
        QCOMPARE(clicks.size(), std::size_t{22});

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

    // Every dialog the window shows, with the texts of its own choices: each button and choice
    // has an Alt key (by Qt's own reading of its label), and no two in one dialog share one.
    void every_dialog_gives_each_button_an_alt_key_of_its_own() {
        TempDir dir;
        // A set of one profile of another account: its restore asks onto which profile.
        const Path other_profile = dir / "home/john";
        const Path set = dir / "backups/profile_backup_2025-03-07_14-05-09";
        fs::create_directories(set);
        write_manifest(set,
                       manifest_json(ProfileManifest{.profile_scope = ProfileScope::current,
                                                     .created = {},
                                                     .source_profiles = {{.profile_name = "john",
                                                                          .profile_path = path_text(other_profile),
                                                                          .included_profile_folders = {},
                                                                          .included_loose_files = {}}},
                                                     .locked_files = {}}));
        EnvironmentSources environment = fixed_environment(dir / "backups", dir / "home/tester", false);
        environment.encryption_lost = [](const Path&, const std::vector<Path>&) { return true; };
        TestWindow window(std::move(environment));
        window.click("Restore Profile");
        const ShownDialog restore = last_question(window);
        window.click("Backup Profile");
        const ShownDialog backup = last_question(window);
        QCOMPARE(restore.choices.size(), std::size_t{2});
        QCOMPARE(backup.choices.size(), std::size_t{2});
        const auto shown_choices = [](const ShownDialog& question) {
            QStringList texts{"Yes", "No"};
            for (const std::string& choice : question.choices) texts << to_qstring(choice);
            return texts;
        };

        MessageBoxDialogs dialogs(&window.root());
        const auto ask_again = [&](const ShownDialog& question) {
            return [&dialogs, question] {
                static_cast<void>(dialogs.ask_yes_no_choosing(question.title, question.text, question.choices,
                                                              question.picked, question.default_answer));
            };
        };
        const auto details_shown = [](QWidget& dialog) {
            if (QAbstractButton* show = button_showing(dialog, "Show Details...")) {
                QTest::mouseClick(show, Qt::LeftButton);
                return false;
            }
            return button_showing(dialog, "Hide Details...") != nullptr;
        };
        window.click("Backups...");
        QVERIFY(window.main_window().backups_dialog());
        const QStringList backups_labels = button_labels(*window.main_window().backups_dialog());
        window.main_window().backups_dialog()->close();

        struct Case {
            QString dialog;
            QStringList labels;
            QStringList shown;  // what the labels show, to know the dialog was the one meant
        };
        const std::vector<Case> cases{
            {"question", labels_of_modal_dialog([&] { dialogs.ask_yes_no("Stop the Job?", "Stop it?"); }),
             {"Yes", "No"}},
            {"message", labels_of_modal_dialog([&] { dialogs.show_error("Error", "It failed.", ""); }), {"OK"}},
            {"message with details",
             labels_of_modal_dialog([&] { dialogs.show_info("Backup Finished", "Done.", "Not present (1):\nx"); }),
             {"OK", "Show Details..."}},
            {"message with its details shown",
             labels_of_modal_dialog([&] { dialogs.show_warning("Restore Finished", "Done.", "Failed (1):\nx"); },
                                    details_shown),
             {"OK", "Hide Details..."}},
            {"restore question onto another profile", labels_of_modal_dialog(ask_again(restore)),
             shown_choices(restore)},
            {"backup question about encrypted files", labels_of_modal_dialog(ask_again(backup)),
             shown_choices(backup)},
            {"Backups...", backups_labels,
             {"Use for Restore", "Verify", "Check Backup", "Open Folder", "Delete...", "Keep newest 3...", "Close",
              "Restore to another folder...", "Restore a file or folder...", "Open Log"}},
        };
        for (const Case& c : cases) {
            QStringList shown;
            std::map<QString, QString> keys;
            for (const QString& label : c.labels) {
                QString text = label;
                if (const qsizetype mark = text.indexOf(QLatin1Char('&')); mark >= 0) text.remove(mark, 1);
                shown << text;
                const QString key = QKeySequence::mnemonic(label).toString();
                QVERIFY2(!key.isEmpty(), qPrintable(c.dialog + ": no Alt key for " + label));
                QVERIFY2(keys.emplace(key, label).second,
                         qPrintable(c.dialog + ": " + key + " for both " + keys[key] + " and " + label));
            }
            shown.sort();
            QStringList expected = c.shown;
            expected.sort();
            QVERIFY2(shown == expected, qPrintable(c.dialog + ": " + shown.join(", ")));
        }
    }

    void return_after_show_details_presses_ok_data() {
        QTest::addColumn<QString>("pressed_by");
        QTest::newRow("mouse") << "mouse";
        QTest::newRow("Tab and Space") << "keyboard";
        QTest::newRow("Alt key") << "Alt key";
    }

    // Pressed with the mouse or Space, "Show Details..." has the focus, which in a dialog
    // would make it the button that Return presses: Return still presses OK, the box's
    // default, rather than hiding the details again.
    void return_after_show_details_presses_ok() {
        QFETCH(QString, pressed_by);
        QWidget root;
        root.show();
        MessageBoxDialogs dialogs(&root);
        QList<QMessageBox::StandardButton> pressed;
        bool details_asked = false;
        bool details_shown = false;
        bool open_after_return = false;
        QTimer presser;
        connect(&presser, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible() || !box->isActiveWindow()) return;
            if (details_shown) {
                // Return was pressed and the box is still there.
                open_after_return = true;
                box->reject();
            } else if (button_showing(*box, "Hide Details...") != nullptr) {
                details_shown = true;
                connect(box, &QMessageBox::buttonClicked, [&pressed, box](QAbstractButton* button) {
                    pressed << box->standardButton(button);
                });
                press_return(box);
            } else if (QAbstractButton* show = button_showing(*box, "Show Details..."); show && !details_asked) {
                // Once: pressed by its key, the button presses itself a moment later.
                details_asked = true;
                if (pressed_by == "mouse") {
                    QTest::mouseClick(show, Qt::LeftButton);
                } else if (pressed_by == "keyboard") {
                    show->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(show, Qt::Key_Space);
                } else {
                    QTest::keyClick(box, Qt::Key_S, Qt::AltModifier);
                }
            }
        });
        presser.start(10);

        dialogs.show_info("Backup Finished", "Profile backup completed.", "Not present (1):\ntester:Videos");
        QVERIFY(details_shown);
        QVERIFY(!open_after_return);
        QCOMPARE(pressed, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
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
