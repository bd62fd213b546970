// The question a restore asks once, after the restore question, when files on this PC were
// written since the backup: keep them or replace them, on real backups and real files.

#include "app/qt_text.h"
#include "test_registry.h"
#include "test_window.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>

Q_DECLARE_METATYPE(std::optional<std::size_t>)

namespace vellmorn::testing {

namespace fs = std::filesystem;

namespace {

const std::string NEWER_TITLE = "Newer Files on This PC";

// Writes the file anew and moves its modification time by shift from now.
void rewrite(const Path& file, const std::string& content, std::chrono::hours shift) {
    write_file(file, content);
    fs::last_write_time(file, fs::last_write_time(file) + shift);
}

}  // namespace

class NewerFilesQuestionTest : public QObject {
    Q_OBJECT

private slots:
    void the_restore_asks_whether_to_keep_newer_files_data() {
        QTest::addColumn<bool>("chrome");
        QTest::addColumn<bool>("newer");  // else the file on this PC is older than the backup's
        QTest::addColumn<std::optional<std::size_t>>("answer");  // the choice picked, nothing for No
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("expected");

        QTest::newRow("profile, kept") << false << true << std::optional<std::size_t>(0) << true << "written here";
        QTest::newRow("profile, replaced") << false << true << std::optional<std::size_t>(1) << true << "backed up";
        QTest::newRow("profile, declined") << false << true << std::optional<std::size_t>() << false << "written here";
        QTest::newRow("profile, only an older file") << false << false << std::optional<std::size_t>() << true
                                                     << "backed up";
        QTest::newRow("chrome, replaced") << true << true << std::optional<std::size_t>(1) << true << "backed up";
    }

    void the_restore_asks_whether_to_keep_newer_files() {
        QFETCH(bool, chrome);
        QFETCH(bool, newer);
        QFETCH(std::optional<std::size_t>, answer);
        QFETCH(bool, restored);
        QFETCH(QString, expected);
        TempDir dir;
        const Path profile = dir / "home/tester";
        const Path file = chrome ? profile / "AppData/Local/Google/Chrome/User Data/Default/Preferences"
                                 : profile / "Documents/report.txt";
        write_file(file, "backed up");
        TestWindow window(dir / "backups", profile);
        ScriptedDialogs& dialogs = window.dialogs();
        dialogs.yes_no_answers = {true};
        window.click(chrome ? "Backup Chrome Only" : "Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!window.main_window().is_busy(), 20000);
        QCOMPARE(dialogs.shown.back().title, std::string("Backup Finished"));

        rewrite(file, "written here", newer ? std::chrono::hours(1) : -std::chrono::hours(1));
        dialogs.shown.clear();
        dialogs.yes_no_answers = {true};
        dialogs.choice_answers = {answer};
        window.click(chrome ? "Restore Chrome Only" : "Restore Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!window.main_window().is_busy(), 20000);

        QCOMPARE(dialogs.shown.front().title, std::string(chrome ? "Start Chrome Restore" : "Start Profile Restore"));
        const auto asked = std::find_if(dialogs.shown.begin(), dialogs.shown.end(),
                                        [](const ShownDialog& shown) { return shown.title == NEWER_TITLE; });
        if (newer) {
            QVERIFY(asked != dialogs.shown.end());
            QCOMPARE(*asked, (ShownDialog{"question", NEWER_TITLE,
                                          "1 file on this PC is newer than the backup's version:\n" + path_text(file) +
                                              "\n\nIt was changed here after the backup was made.\n\nContinue?",
                                          "",
                                          {"Keep the newer file on this PC", "Replace it with the backup's version"},
                                          0,
                                          DefaultAnswer::no}));
            QVERIFY(dialogs.choice_answers.empty());
        } else {
            QVERIFY(asked == dialogs.shown.end());
        }
        // The restore question, the newer files' one when asked, and the final dialog of a
        // restore that ran: declined, none ran.
        QCOMPARE(dialogs.shown.size(), std::size_t{1} + (newer ? 1 : 0) + (restored ? 1 : 0));
        if (restored) QVERIFY2(dialogs.shown.back().title.starts_with("Restore"), dialogs.shown.back().title.c_str());
        QCOMPARE(read_file(file), from_qstring(expected));
    }
};

VELLMORN_WINDOW_TEST(NewerFilesQuestionTest)

}  // namespace vellmorn::testing

#include "newer_files_question_test.moc"
