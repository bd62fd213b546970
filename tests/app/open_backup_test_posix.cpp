// Open Backup: shows the backup location through the desktop's opener, and creates no
// folder: a location that does not exist is named in an error dialog.

#include "app/qt_text.h"
#include "env/fs_queries.h"
#include "support/scoped_env.h"
#include "test_registry.h"
#include "test_window.h"

#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace vellmorn::testing {

namespace fs = std::filesystem;

namespace {

// Puts a stand-in xdg-open first on PATH for its lifetime. It writes the absolute folder
// it was asked to open to a marker file, so a relative argument is seen as what it means
// in the program's current directory.
class FakeOpener {
public:
    // Changes PATH for the whole process, so it has to be built before the click that looks for an
    // opener. The script lies in dir, which must outlive this object. The marker's path is set
    // first because the script's text contains it.
    explicit FakeOpener(const TempDir& dir) : marker_(dir / "opened") {
        const Path script = dir / "bin/xdg-open";
        // The path is written to a .tmp file and then renamed, so a test that polls for the marker
        // never reads a half-written one. The && chain leaves no marker when cd fails. pwd -P
        // resolves symbolic links, which is why the tests compare with fs::canonical.
        write_file(script, "#!/bin/sh\ncd \"$1\" && pwd -P > \"" + path_text(marker_) + ".tmp\" && mv \"" +
                               path_text(marker_) + ".tmp\" \"" + path_text(marker_) + "\"\n");
        fs::permissions(script, fs::perms::owner_all);
        // The value is copied before setenv, which may invalidate the pointer from getenv. An
        // empty optional means PATH was not set at all, which differs from an empty PATH.
        if (const char* path = std::getenv("PATH")) old_path_ = path;
        // The system folders stay on PATH because the script itself needs mv.
        setenv("PATH", (path_text(dir / "bin") + ":/usr/bin:/bin").c_str(), 1);
    }
    ~FakeOpener() {
        if (old_path_) {
            setenv("PATH", old_path_->c_str(), 1);
        } else {
            unsetenv("PATH");
        }
    }
    const Path& marker() const { return marker_; }

private:
    Path marker_;
    std::optional<std::string> old_path_;
};

}  // namespace

// The tests click Open Backup on a real window and tell the outcome by two traces: the marker file
// of FakeOpener, which holds the folder that was opened, and the list of dialogs shown. A success
// leaves a marker and no dialog, a failure one error dialog and no opened folder. The opener runs
// as a process of its own, so the successful cases wait for the marker before they read it.
class OpenBackupTest : public QObject {
    Q_OBJECT

private slots:
    void an_empty_location_opens_the_current_directory() {
        TempDir dir;
        FakeOpener opener(dir);
        TestWindow window(dir / "backups", dir / "home/tester");
        QLineEdit* entry = window.main_window().backup_entry();
        // The field is emptied by keys, as a user would do it, and the next check makes sure that
        // nothing is left in it.
        entry->selectAll();
        QTest::keyClick(entry, Qt::Key_Delete);
        QCOMPARE(window.main_window().backup_location_text(), std::string());

        window.click("Open Backup");
        QTRY_VERIFY(path_exists(opener.marker()));
        // pwd ends its output with a line break, hence the one added here.
        QCOMPARE(read_file(opener.marker()), fs::canonical(fs::current_path()).string() + "\n");
        QVERIFY(window.dialogs().shown.empty());
    }

    void a_missing_location_is_named_and_nothing_is_created_or_opened_data() {
        QTest::addColumn<QString>("location");
        QTest::newRow("missing with its parent") << "new/deeper";
        // Typed with a space at its end beside the folder that exists.
        QTest::newRow("a space at the end") << "backups ";
    }

    void a_missing_location_is_named_and_nothing_is_created_or_opened() {
        QFETCH(QString, location);
        TempDir dir;
        fs::create_directories(dir / "backups");
        FakeOpener opener(dir);
        TestWindow window(dir / "backups", dir / "home/tester");
        // In the second row this is "backups " next to the existing "backups": a window that
        // trimmed the text would open the wrong folder and show no error.
        const Path missing = dir / from_qstring(location);
        window.main_window().set_backup_location_text(path_text(missing));

        window.click("Open Backup");
        // The whole list is compared, so a second dialog would fail the test as well.
        QCOMPARE(window.dialogs().shown,
                 (std::vector<ShownDialog>{{"error", "Error",
                                            "The backup location \"" + path_text(missing) +
                                                "\" does not exist.\n\nCheck its name, or choose a folder with "
                                                "Browse."}}));
        QVERIFY(!path_exists(missing));
        // For "new/deeper" the parent must not have been made either.
        QVERIFY(!path_exists(dir / "new"));
        QVERIFY(!path_exists(opener.marker()));
    }

    void an_existing_location_is_opened_as_it_is() {
        TempDir dir;
        fs::create_directories(dir / "kept/backups");
        FakeOpener opener(dir);
        TestWindow window(dir / "kept/backups", dir / "home/tester");

        window.click("Open Backup");
        QTRY_VERIFY(path_exists(opener.marker()));
        QCOMPARE(read_file(opener.marker()), fs::canonical(dir / "kept/backups").string() + "\n");
        QVERIFY(window.dialogs().shown.empty());
    }

    void without_a_file_manager_an_error_names_the_folder() {
        TempDir dir;
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "backups");
        // The empty bin folder is all of PATH, so no xdg-open is found even on a desktop that has
        // one.
        const ScopedEnv path("PATH", path_text(dir / "bin"));
        TestWindow window(dir / "backups", dir / "home/tester");
        window.click("Open Backup");
        // The backups folder exists, so the error can only be about the opener and not about a
        // missing location.
        QCOMPARE(window.dialogs().shown,
                 (std::vector<ShownDialog>{{"error", "Error",
                                            "\"Open Backup\" failed.\n\nCould not show the folder " +
                                                path_text(dir / "backups") +
                                                ": no file manager was found (xdg-open is not on PATH)."}}));
    }
};

VELLMORN_WINDOW_TEST(OpenBackupTest)

}  // namespace vellmorn::testing

#include "open_backup_test_posix.moc"
