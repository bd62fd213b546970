// The "Included" box's boxes choose what Backup Profile takes, show what each would take,
// and the backup question says how much it copies and whether that fits.

#include "app/main_window.h"
#include "app/qt_text.h"
#include "env/fs_queries.h"
#include "test_registry.h"
#include "test_window.h"

#include <QCheckBox>
#include <QTest>

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>

namespace vellmorn::testing {

namespace fs = std::filesystem;

namespace {

// The files at any depth under root, relative to it.
std::vector<std::string> files_in(const Path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        // With "/" between names, on Windows too.
        std::string relative = path_text(entry.path().lexically_relative(root));
        std::replace(relative.begin(), relative.end(), '\\', '/');
        files.push_back(std::move(relative));
    }
    std::sort(files.begin(), files.end());
    return files;
}

constexpr std::size_t MUSIC = 3;
constexpr std::size_t VIDEOS = 5;

}  // namespace

class ChosenItemsWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Two boxes cleared: the question names them, the set leaves them out, and each box
    // shows what it would take once counted.
    void the_boxes_cleared_are_left_out_of_the_backup() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        write_file(profile / "Documents/report.txt", "report");
        write_file(profile / "Music/song.mp3", "song");
        write_file(profile / "Videos/film.mkv", "film of 16 bytes");
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        QTRY_COMPARE(main_window.item_box(VIDEOS)->text(), QString("&Videos (16 bytes)"));
        QCOMPARE(main_window.item_box(1)->text(), QString("Docume&nts (6 bytes)"));
        main_window.item_box(MUSIC)->click();
        main_window.item_box(VIDEOS)->click();
        QCOMPARE(item_choice_text(main_window.chosen_items()), std::string("Desktop,Documents,Pictures,Downloads,LooseFiles"));

        window.dialogs().yes_no_answers = {true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        const ShownDialog& question = window.dialogs().shown.front();
        QVERIFY2(question.text.find("\n\nLeft out (your choice): Music, Videos.") != std::string::npos,
                 question.text.c_str());
        const Path set = *main_window.current_restore_path();
        QCOMPARE(files_in(set / "Profiles/tester/ProfileFolders"), std::vector<std::string>{"Documents/report.txt"});
        QVERIFY2(window.dialogs().shown.back().text.find("Left out (your choice): Music, Videos.") != std::string::npos,
                 window.dialogs().shown.back().text.c_str());
    }

    // The restore question offers each folder the set holds, with its size; a folder not
    // ticked stays as it is.
    void the_restore_question_restores_the_folders_ticked() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        write_file(profile / "Documents/report.txt", "report");
        write_file(profile / "Pictures/beach.jpg", "beach");
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        window.dialogs().yes_no_answers = {true, true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        fs::remove_all(profile / "Documents");
        fs::remove_all(profile / "Pictures");

        window.dialogs().tick_answers = {{true, false}};
        window.click("Restore Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        const ShownDialog& question = window.dialogs().shown[2];
        QCOMPARE(question.title, std::string("Start Profile Restore"));
        QCOMPARE(question.items, (std::vector<std::string>{"Documents (6 bytes)", "Pictures (5 bytes)"}));
        QCOMPARE(files_in(profile), std::vector<std::string>{"Documents/report.txt"});
    }

    // From "Backups...": the set's folders into a folder chosen, the profile untouched; one
    // file of it back to its place, and one folder into a folder chosen.
    void backups_restores_a_set_into_a_folder_and_parts_of_it() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        write_file(profile / "Documents/Letters/bank.txt", "bank");
        write_file(profile / "Pictures/beach.jpg", "beach");
        TestWindow window(dir / "backups", profile);
        MainWindow& main_window = window.main_window();
        window.dialogs().yes_no_answers = {true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        const std::vector<std::string> before = files_in(profile);

        main_window.show_backups();
        // The backup left its log in the location.
        QVERIFY(window.button("Open Log")->isEnabled());
        window.dialogs().folder_answers = {path_text(dir / "look")};
        window.dialogs().yes_no_answers = {true};
        window.click("Restore to another folder...");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        QCOMPARE(files_in(dir / "look"), (std::vector<std::string>{"Documents/Letters/bank.txt", "Pictures/beach.jpg"}));
        QCOMPARE(files_in(profile), before);

        fs::remove_all(profile / "Documents");
        main_window.show_backups();
        window.dialogs().inside_answers = {"ProfileFolders/Documents/Letters/bank.txt"};
        window.dialogs().choice_answers = {0};
        window.click("Restore a file or folder...");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        QCOMPARE(files_in(profile), before);

        main_window.show_backups();
        window.dialogs().inside_answers = {"ProfileFolders/Pictures"};
        window.dialogs().choice_answers = {1};
        window.dialogs().folder_answers = {path_text(dir / "one folder")};
        window.click("Restore a file or folder...");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        QCOMPARE(files_in(dir / "one folder"), std::vector<std::string>{"Pictures/beach.jpg"});
        QCOMPARE(window.dialogs().shown.back().title, std::string("Restore Finished"));
    }

    // With no box ticked there is nothing to back up: the window says so and starts nothing.
    void with_nothing_ticked_no_backup_starts() {
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester");
        MainWindow& main_window = window.main_window();
        main_window.set_chosen_items({.folders = {}, .loose_files = false});
        window.click("Backup Profile");
        QCOMPARE(window.dialogs().shown.size(), std::size_t{1});
        QCOMPARE(window.dialogs().shown.front().title, std::string("Nothing to Back Up"));
        QVERIFY(!main_window.is_busy());
        QVERIFY(!path_exists(dir / "backups/profile_backup_"));
    }

    // On a drive too small for what it would copy, the question says so and No is the
    // default answer; on a drive with room, Yes is.
    void a_backup_that_does_not_fit_is_refused_at_the_question() {
#ifdef _WIN32
        QSKIP("a small drive is mounted on Linux only");
#else
        if (geteuid() != 0) QSKIP("mounting a small drive needs root");
        TempDir dir;
        const Path profile = dir / "home/tester";
        write_file(profile / "Documents/large.bin", std::string(2 << 20, 'x'));
        const Path stick = dir / "stick";
        fs::create_directories(stick);
        if (mount("tmpfs", stick.c_str(), "tmpfs", 0, "size=1m") != 0) QSKIP("no tmpfs could be mounted here");
        struct Unmount {
            Path at;
            ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
        } unmount{stick};

        for (const bool fits : {false, true}) {
            EnvironmentSources environment = fixed_environment(fits ? dir / "roomy" : stick / "backups", profile, false);
            environment.backup_room = EnvironmentSources::system().backup_room;
            TestWindow window(std::move(environment));
            window.dialogs().yes_no_answers = {false};
            window.click("Backup Profile");
            QCOMPARE(window.dialogs().shown.size(), std::size_t{1});
            const ShownDialog& question = window.dialogs().shown.front();
            QVERIFY2(question.text.find("To copy: 2.0 MB in 1 file") != std::string::npos, question.text.c_str());
            QCOMPARE(question.text.find("It does not fit") != std::string::npos, !fits);
            QCOMPARE(question.default_answer, fits ? DefaultAnswer::yes : DefaultAnswer::no);
            QVERIFY(!window.main_window().is_busy());
        }
#endif
    }
};

VELLMORN_WINDOW_TEST(ChosenItemsWindowTest)

}  // namespace vellmorn::testing

#include "chosen_items_window_test.moc"
