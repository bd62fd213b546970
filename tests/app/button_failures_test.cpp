// A control whose operation fails says so in an error dialog that names the path and the
// reason; a backup location given as a relative text is used and shown as its absolute
// folder.

#include "app/qt_text.h"
#include "env/fs_queries.h"
#include "support/system_words.h"
#include "test_registry.h"
#include "test_window.h"

#include <QTest>

#include <cerrno>
#include <filesystem>
#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmorn::testing {

namespace fs = std::filesystem;

namespace {

// The system's error for a file where a folder must be.
#ifdef _WIN32
constexpr int FILE_IN_THE_WAY = ERROR_DIRECTORY;
#else
constexpr int FILE_IN_THE_WAY = ENOTDIR;
#endif

// Makes dir the process's current directory for the lifetime of the object.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const Path& dir) : old_(fs::current_path()) {
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    ~ScopedCurrentDir() { fs::current_path(old_); }
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

private:
    Path old_;
};

}  // namespace

class ButtonFailuresTest : public QObject {
    Q_OBJECT

private slots:
    void a_failing_control_names_the_path_and_the_reason_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("action");
        // The backup location is a file: it can be neither created as a folder nor listed.
        QTest::newRow("backup profile") << "Backup Profile" << "Could not create folder";
        QTest::newRow("backup chrome only") << "Backup Chrome Only" << "Could not create folder";
        QTest::newRow("open backup") << "Open Backup" << "Could not show the folder";
        QTest::newRow("refresh") << "Refresh" << "Could not list folder";
        QTest::newRow("browse to it") << "Browse" << "Could not list folder";
    }

    void a_failing_control_names_the_path_and_the_reason() {
        QFETCH(QString, button);
        QFETCH(QString, action);
        TempDir dir;
        const Path location = dir / "location";
        write_file(location, "a file, not a folder");
        TestWindow window(button == "Browse" ? dir / "backups" : location, dir / "home/tester");
        window.dialogs().folder_answers = {path_text(location)};
        window.dialogs().yes_no_answers = {true};

        window.click(button);
        QVERIFY(!window.main_window().is_busy());
        QVERIFY(!window.dialogs().shown.empty());
        const ShownDialog& shown = window.dialogs().shown.back();
        QCOMPARE(shown.kind, std::string("error"));
        QCOMPARE(shown.title, std::string("Error"));
        // Built step by step: GCC 12 warns wrongly (-Wrestrict) about "\"" + text + "...".
        std::string head = "\"";
        head += from_qstring(button);
        head += "\" failed.\n\n";
        // Then what was being done, the system's reason in its own words, and the path.
        QCOMPARE(shown.text,
                 head + from_qstring(action) + ": " + failure_words(FILE_IN_THE_WAY) + ": " + path_text(location));
        QVERIFY(is_file(location));
        QVERIFY(!window.main_window().current_restore_path());
    }

    void an_empty_location_is_shown_as_the_absolute_folder() {
        TempDir dir;
        write_file(dir / "home/tester/Documents/report.txt", "draft");
        const ScopedCurrentDir here(dir / "started here");
        TestWindow window(dir / "backups", dir / "home/tester");
        MainWindow& main_window = window.main_window();
        main_window.set_backup_location_text("");
        window.dialogs().yes_no_answers = {true};

        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        QVERIFY(main_window.current_restore_path());
        const Path set = *main_window.current_restore_path();
        QVERIFY(set.is_absolute());
        QVERIFY(fs::equivalent(set.parent_path(), dir / "started here"));
        QVERIFY(is_file(set / "backup_manifest.json"));
        QCOMPARE(to_qstring(main_window.status_text()), to_qstring("Profile backup completed: " + path_text(set)));
        const ShownDialog& done = window.dialogs().shown.back();
        QCOMPARE(done.title, std::string("Backup Finished"));
        QVERIFY2(
            done.text.starts_with("Profile backup completed.\n\nCopied 1 file (5 bytes) in {time}.\n\nSaved to:\n" +
                                  path_text(set) + "\n\n"),
            done.text.c_str());
        QCOMPARE(main_window.backup_location_text(), std::string());
    }
};

VELLMORN_WINDOW_TEST(ButtonFailuresTest)

}  // namespace vellmorn::testing

#include "button_failures_test.moc"
