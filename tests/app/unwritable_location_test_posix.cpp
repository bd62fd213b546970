// A backup location that takes no files is refused before the backup's question, with the
// system's message and the folder, and no job starts. The window runs in a child process
// without root's privileges, where a folder without write permission is refused for real.

#include "app/qt_text.h"
#include "env/fs_queries.h"
#include "support/unprivileged.h"
#include "test_registry.h"
#include "test_window.h"

#include <QTest>

#include <cstdio>
#include <filesystem>

namespace vellmorn::testing {

namespace fs = std::filesystem;

class UnwritableLocationTest : public QObject {
    Q_OBJECT

private slots:
    // Each row clicks a button with the backup location set to the given folder and names the
    // start of the expected message.
    void an_unwritable_location_is_refused_before_the_question_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("location");  // inside the read-only folder "kept"
        QTest::addColumn<QString>("message");   // the failure, before the folder's path
        QTest::newRow("profile backup into the folder") << "Backup Profile"
                                                        << "kept"
                                                        << "Could not write to folder: Permission denied (error 13)";
        QTest::newRow("chrome backup into the folder") << "Backup Chrome Only"
                                                       << "kept"
                                                       << "Could not write to folder: Permission denied (error 13)";
        // The location does not exist yet, so the refusal comes from creating the folder, not from
        // writing into it, and the message differs.
        QTest::newRow("profile backup into a folder to be made in it")
            << "Backup Profile"
            << "kept/new"
            << "Could not create folder: Permission denied (error 13)";
    }

    void an_unwritable_location_is_refused_before_the_question() {
        QFETCH(QString, button);
        QFETCH(QString, location);
        QFETCH(QString, message);
        TempDir dir;
        // Gives both kinds of backup something to copy, so that the location is what stands in the
        // way.
        write_file(dir / "home/tester/Documents/report.txt", "draft");
        write_file(dir / "home/tester/AppData/Local/Google/Chrome/User Data/Local State", "{}");
        fs::create_directories(dir / "kept");
        // The owner may write; group and others may only list and enter the folder. The refusal
        // therefore needs a process that is neither the owner nor privileged.
        fs::permissions(dir / "kept", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
        const Path folder = dir / from_qstring(location);
        // For the first row the text is "Backup Profile" in quotes, " failed.", an empty line,
        // then the message, a colon and the path of "kept".
        const std::vector<ShownDialog> expected{
            {"error", "Error",
             "\"" + from_qstring(button) + "\" failed.\n\n" + from_qstring(message) + ": " + path_text(folder)}};

        const int status = run_unprivileged([&] {
            TestWindow window(folder, dir / "home/tester");
            // Two answers lie ready although no question is expected: if both are still there at
            // the end, nothing was asked.
            window.dialogs().yes_no_answers = {true, true};
            window.click(button);
            if (window.dialogs().shown != expected) {
                // The comparison runs in the child, so its outcome travels back as an exit code
                // and the dialogs go to stderr. toString allocates the text with new[], hence the
                // delete[].
                const char* shown = toString(window.dialogs().shown);
                std::fprintf(stderr, "shown:%s\n", shown);
                delete[] shown;
                return 1;
            }
            // Code 2 means the dialogs were right, but a job is running or an answer was used up;
            // code 1 means the dialogs were wrong.
            return window.main_window().is_busy() || window.dialogs().yes_no_answers.size() != 2 ? 2 : 0;
        });
        QCOMPARE(status, 0);
        // Checked from the parent: the refused backup left nothing behind, "kept/new" included.
        QVERIFY(fs::is_empty(dir / "kept"));
    }
};

VELLMORN_WINDOW_TEST(UnwritableLocationTest)

}  // namespace vellmorn::testing

#include "unwritable_location_test_posix.moc"
