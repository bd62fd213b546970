// Restore Profile of a set of one profile whose recorded path is not the logged-in
// profile: the question offers both, and the chosen one gets the data.

#include "app/qt_text.h"
#include "env/fs_queries.h"
#include "test_registry.h"
#include "test_window.h"

#include <QTest>

#include <filesystem>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vellmorn::testing {

namespace fs = std::filesystem;

// A first window backs up one profile, then a second window with another logged-in profile
// restores that set from the same backup folder. The scripted answers stand for the user: no value
// declines, 0 takes the recorded profile and 1 the logged-in one. The steps build on each other,
// because whether the recorded profile exists on disk decides how it is described and which choice
// is picked at the start. The remaining tests cover a set that needs no choice and one whose owner
// is changed after the backup.
class OtherAccountRestoreTest : public QObject {
    Q_OBJECT

private slots:
    void the_question_offers_both_profiles_and_the_chosen_one_gets_the_files() {
        TempDir dir;
        // One users folder, as on a PC: the old account's profile would be made there.
        const Path old_profile = dir / "Users/john";
        const Path new_profile = dir / "Users/John.Smith";
        write_file(old_profile / "Documents/cv.txt", "cv");
        write_file(old_profile / "notes.txt", "notes");
        {
            // The old machine's window lives only in this block, so it is gone before its profile
            // is deleted and the next window opens.
            TestWindow old_machine(dir / "backups", old_profile);
            old_machine.dialogs().yes_no_answers = {true};
            old_machine.click("Backup Profile");
            QTRY_VERIFY_WITH_TIMEOUT(!old_machine.main_window().is_busy(), 20000);
        }
        // With the folder gone, the recorded path gets the note that it does not exist, and the
        // choice picked at the start moves to index 1.
        fs::remove_all(old_profile);

        TestWindow window(dir / "backups", new_profile);
        MainWindow& main_window = window.main_window();
        ScriptedDialogs& dialogs = window.dialogs();
        // The new window must have found the set by itself at its start. The next line
        // dereferences the path, so this check has to come first.
        QVERIFY(main_window.current_restore_path());
        const Path set = *main_window.current_restore_path();
        // On this PC the recorded profile does not exist: the logged-in one is picked at the start.
        const std::vector<std::string> choices{
            "The profile recorded in the backup: " + path_text(old_profile) + " (does not exist on this PC)",
            "The logged-in profile: " + path_text(new_profile)};

        // No: nothing starts.
        dialogs.choice_answers = {std::nullopt};
        window.click("Restore Profile");
        // No waiting here: after a No the window must not be busy when the click returns.
        QVERIFY(!main_window.is_busy());
        QCOMPARE(dialogs.shown.size(), std::size_t{1});
        // A reference into the vector of shown dialogs. It is used only up to the next click,
        // which adds a dialog and may move the elements.
        const ShownDialog& question = dialogs.shown[0];
        QCOMPARE(question.kind, std::string("question"));
        QCOMPARE(question.title, std::string("Start Profile Restore"));
        // The text is checked in two parts because the time the backup was made stands between
        // them and differs with each run.
        const std::string head =
            "This will restore the profile folders and loose files of this backup.\n\nBackup: " + path_name(set) + ", made ";
        const std::string tail =
            "\nRestore to: the profile chosen below.\n\nChrome is not included here.\nFiles of the same name are replaced, "
            "but not those changed here since the backup.\n\nContinue?";
        QVERIFY2(question.text.starts_with(head) && question.text.ends_with(tail), question.text.c_str());
        QCOMPARE(question.choices, choices);
        QCOMPARE(question.picked, std::size_t{1});
        // Asking alone must not create the profile that is offered.
        QVERIFY(!path_exists(new_profile));

        // Yes with the logged-in profile picked.
        dialogs.choice_answers = {1};
        window.click("Restore Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        // The new profile did not exist until now, so the restore also had to create its folders.
        QCOMPARE(read_file(new_profile / "Documents/cv.txt"), std::string("cv"));
        QCOMPARE(read_file(new_profile / "notes.txt"), std::string("notes"));
        // Shows that nothing went to the profile not chosen. It also keeps the recorded path
        // missing for the next question, where index 0 is chosen in spite of that.
        QVERIFY(!path_exists(old_profile));
        const ShownDialog& finished = dialogs.shown.back();
        QCOMPARE(finished.title, std::string("Restore Finished"));
        // The 7 bytes are "cv" with 2 and "notes" with 5. The duration appears as the fixed word
        // {time}, so the comparison does not depend on how fast the restore ran.
        QVERIFY2(finished.text.starts_with("Profile restore completed.\n\nRestored 2 files (7 bytes) in {time}.\n\n"
                                           "Restored to:\n" +
                                           path_text(new_profile) + "\n\nRestored: Documents, loose files.\n"),
                 finished.text.c_str());

        // Yes with the recorded path picked: it is written, and named.
        dialogs.choice_answers = {0};
        window.click("Restore Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!main_window.is_busy(), 20000);
        // The file was deleted with the old profile above, so finding it again proves that this
        // restore wrote it.
        QCOMPARE(read_file(old_profile / "Documents/cv.txt"), std::string("cv"));
        QVERIFY2(dialogs.shown.back().text.starts_with("Profile restore completed.\n\nRestored 2 files (7 bytes) in "
                                                       "{time}.\n\nRestored to:\n" +
                                                       path_text(old_profile) + "\n\nRestored: "),
                 dialogs.shown.back().text.c_str());

        // Now that it exists here, the recorded profile is the first choice, as it starts.
        dialogs.choice_answers = {std::nullopt};
        window.click("Restore Profile");
        const ShownDialog& again = dialogs.shown.back();
        // The text now ends with the path: the note about a missing profile is gone because the
        // restore before has just created the folder.
        QCOMPARE(again.choices.front(), "The profile recorded in the backup: " + path_text(old_profile));
        QCOMPARE(again.picked, std::size_t{0});
    }

    void a_set_of_the_logged_in_profile_asks_as_before() {
        TempDir dir;
        const Path profile = dir / "Users/john";
        write_file(profile / "notes.txt", "notes");
        TestWindow window(dir / "backups", profile);
        window.dialogs().yes_no_answers = {true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!window.main_window().is_busy(), 20000);

        window.click("Restore Profile");
        const ShownDialog& question = window.dialogs().shown.back();
        QCOMPARE(question.title, std::string("Start Profile Restore"));
        // Recorded and logged-in profile are the same path here, so there is nothing to choose,
        // and the text names the one target instead of pointing to a choice below.
        QVERIFY(question.choices.empty());
        QVERIFY2(question.text.ends_with("\nRestore to:\n" + path_text(profile) +
                                         "\n\nChrome is not included here.\nFiles of the same name are replaced, but not those changed here since the backup.\n\n"
                                         "Continue?"),
                 question.text.c_str());
    }

#ifndef _WIN32
    // A set another account made (anyone may write into some backup locations) is named so in
    // the restore question, whatever its manifest claims.
    void a_set_another_account_made_is_named_so() {
        // Without root lchown would fail, so the test is skipped and not reported as failed.
        if (geteuid() != 0) QSKIP("giving a set to another account needs root");
        TempDir dir;
        const Path profile = dir / "Users/john";
        write_file(profile / "notes.txt", "notes");
        TestWindow window(dir / "backups", profile);
        window.dialogs().yes_no_answers = {true};
        window.click("Backup Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!window.main_window().is_busy(), 20000);
        const Path set = *window.main_window().current_restore_path();
        // Both the set's folder and its manifest change owner, while the manifest's content stays
        // as this account wrote it: the note in the question can come only from the owner on disk.
        // The expected text needs a system that calls user 65534 nobody.
        for (const Path& path : {set, set / "backup_manifest.json"}) QCOMPARE(lchown(path.c_str(), 65534, 65534), 0);

        window.click("Restore Profile");
        const ShownDialog& question = window.dialogs().shown.back();
        QCOMPARE(question.title, std::string("Start Profile Restore"));
        // Two searches leave out the time between them. The second one also fixes the place of the
        // note, at the end of the backup's line and right before the restore target.
        QVERIFY2(question.text.find("Backup: " + path_name(set) + ", made ") != std::string::npos &&
                     question.text.find(" (made by another account: nobody)\nRestore to:") != std::string::npos,
                 question.text.c_str());
    }
#endif
};

VELLMORN_WINDOW_TEST(OtherAccountRestoreTest)

}  // namespace vellmorn::testing

#include "other_account_restore_test.moc"
