// The start handlers: their questions, declining them, and whole jobs run from the
// buttons to their final dialogs.

#include "app/qt_text.h"
#include "app/window_events.h"
#include "env/fs_queries.h"
#include "jobs/location_warning.h"
#include "test_registry.h"
#include "test_window.h"

#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <set>
#include <thread>

Q_DECLARE_METATYPE(std::vector<vellmorn::testing::ShownDialog>)
Q_DECLARE_METATYPE(std::deque<bool>)

namespace vellmorn::testing {

namespace fs = std::filesystem;

namespace {

const std::string ADMIN_QUESTION =
    "Every Profile on This Machine is selected, but the app is not running as Administrator.\n\nSome profiles or "
    "files may be skipped due to permissions.\n\nDo you want to continue anyway?";
const std::string BACKUP_ALL =
    "This will back up every user profile on this machine.\n\nChrome is not included here.\nPause OneDrive "
    "sync first.\nSome files may be skipped due to permissions.\n\nContinue?";
const std::string BACKUP_CURRENT =
    "This will back up only the currently logged-in user's profile folders and loose files.\n\nChrome is "
    "not included here.\nPause OneDrive sync first.\n\nContinue?";
const std::string CHROME_BACKUP =
    "This will back up Chrome data only for the currently logged-in user.\n\nCommon Chrome cache/temp/lock files "
    "will be skipped.\nClose Chrome first.\n\nChrome encrypts saved passwords and cookies for this Windows account "
    "on this PC: restored anywhere else, Chrome cannot read them. Before moving to another PC, turn on Chrome sync, "
    "or export the passwords in Chrome (Settings > Passwords, Export passwords) and keep that file safe.\n\n"
    "Continue?";

std::set<std::string> entries_of(const Path& folder) {
    std::set<std::string> names;
    if (!is_folder(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(path_name(entry.path()));
    return names;
}

ShownDialog question(const std::string& title, const std::string& text, DefaultAnswer default_answer) {
    return {"question", title, text, "", {}, 0, default_answer};
}

void replace_all(std::string& text, const std::string& mark, const std::string& by) {
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
        text.replace(at, mark.size(), by);
    }
}

// Text as the content of a JSON string: a Windows path's backslashes doubled.
std::string json_text(std::string text) {
    replace_all(text, "\\", "\\\\");
    return text;
}

// Where the tester's Chrome keeps its data.
Path chrome_data(const TempDir& dir) { return dir / "home/tester/AppData/Local/Google/Chrome/User Data"; }

}  // namespace

class StartHandlersTest : public QObject {
    Q_OBJECT

private slots:
    void declining_starts_nothing_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("all_profiles");
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<QString>("set_manifest");  // empty: no set under the backup location
        QTest::addColumn<std::deque<bool>>("answers");
        QTest::addColumn<std::vector<ShownDialog>>("expected");

        const std::vector<ShownDialog> admin_only{
            question("Administrator Recommended", ADMIN_QUESTION, DefaultAnswer::yes)};
        QTest::newRow("profile backup, current profile")
            << "Backup Profile" << false << false << "" << std::deque<bool>{false}
            << std::vector<ShownDialog>{question("Start Profile Backup", BACKUP_CURRENT, DefaultAnswer::yes)};
        QTest::newRow("profile backup, every profile, not elevated, first declined")
            << "Backup Profile" << true << false << "" << std::deque<bool>{false} << admin_only;
        QTest::newRow("profile backup, every profile, not elevated, second declined")
            << "Backup Profile" << true << false << "" << std::deque<bool>{true, false}
            << std::vector<ShownDialog>{admin_only[0],
                                        question("Start Profile Backup", BACKUP_ALL, DefaultAnswer::yes)};
        QTest::newRow("profile backup, every profile, elevated")
            << "Backup Profile" << true << true << "" << std::deque<bool>{false}
            << std::vector<ShownDialog>{question("Start Profile Backup", BACKUP_ALL, DefaultAnswer::yes)};
        QTest::newRow("chrome backup") << "Backup Chrome Only" << false << false << "" << std::deque<bool>{false}
                                       << std::vector<ShownDialog>{
                                              question("Start Chrome Backup", CHROME_BACKUP, DefaultAnswer::yes)};
        // A restore question names the set, its time and where it goes, as a paragraph after its
        // first; as it overwrites files, Return answers No.
        // {users} stands for a full path of a users folder on this system.
        QTest::newRow("profile restore of every profile")
            << "Restore Profile" << false << false
            << "{\"backup_type\": \"profile\", \"created\": \"2025-03-07T14:05:09.123456\", \"profile_scope\": "
               "\"all\", \"source_profiles\": [{\"profile_path\": \"{users}alice\"}, {\"profile_path\": "
               "\"{users}bob\"}]}"
            << std::deque<bool>{false}
            << std::vector<ShownDialog>{
                   question("Start Profile Restore",
                            "This backup contains every profile that was backed up.\n\nBackup: set, made 2025-03-07 "
                            "14:05:09\nRestore to:\n{users}alice\n{users}bob\n\nRestore will copy files back to those "
                            "original profile paths.\nFiles of the same name are replaced, but not those changed here since the backup.\n\nContinue?",
                            DefaultAnswer::no)};
        // A restore stops at a record without a full profile folder, or one it cannot read:
        // the question names what it writes before, and what it does not write.
        QTest::newRow("profile restore of records it stops at")
            << "Restore Profile" << false << false
            << "{\"backup_type\": \"profile\", \"profile_scope\": \"all\", \"source_profiles\": [{\"profile_path\": "
               "\"{users}alice\"}, {\"profile_name\": \"x\", \"profile_path\": \"x\"}, {\"profile_path\": "
               "\"{users}bob\"}, {}]}"
            << std::deque<bool>{false}
            << std::vector<ShownDialog>{question(
                   "Start Profile Restore",
                   "This backup contains every profile that was backed up.\n\nBackup: set\nRestore to:\n{users}alice\n"
                   "x: not restored, as this backup records no full profile folder for it (\"x\"); the restore stops "
                   "there.\n{users}bob: not restored, as the restore stops before it.\nUnknownProfile: not restored, "
                   "as "
                   "the restore stops before it.\n\nRestore will copy files back to those original profile paths.\n"
                   "Files of the same name are replaced, but not those changed here since the backup.\n\nContinue?",
                   DefaultAnswer::no)};
        QTest::newRow("profile restore of a record it cannot read")
            << "Restore Profile" << false << false
            << "{\"backup_type\": \"profile\", \"source_profiles\": [{\"profile_name\": \"x\", \"profile_path\": "
               "\"{users}x\", \"data_folder\": \"..\"}]}"
            << std::deque<bool>{false}
            << std::vector<ShownDialog>{question(
                   "Start Profile Restore",
                   "This will restore the profile folders and loose files of this backup.\n\nBackup: set\nRestore to:\nx: "
                   "not "
                   "restored, as its record in this backup cannot be read; the restore stops there.\n\nChrome is not "
                   "included here.\nFiles of the same name are replaced, but not those changed here since the backup.\n\nContinue?",
                   DefaultAnswer::no)};
        // A set of one profile without a full path offers no choice: the recorded one is no place.
        QTest::newRow("profile restore of one profile without a full path")
            << "Restore Profile" << false << false << "{\"backup_type\": \"profile\", \"source_profiles\": [{}]}"
            << std::deque<bool>{false}
            << std::vector<ShownDialog>{question(
                   "Start Profile Restore",
                   "This will restore the profile folders and loose files of this backup.\n\nBackup: set\nRestore to:\n"
                   "UnknownProfile: not restored, as this backup records no full profile folder for it (\"\"); the "
                   "restore stops there.\n\nChrome is not included here.\nFiles of the same name are replaced, but not those changed here since the backup.\n\n"
                   "Continue?",
                   DefaultAnswer::no)};
        QTest::newRow("profile restore without a recorded scope, time or profile")
            << "Restore Profile" << false << false << "{\"backup_type\": \"profile\"}" << std::deque<bool>{false}
            << std::vector<ShownDialog>{question(
                   "Start Profile Restore",
                   "This will restore the profile folders and loose files of this backup.\n\nBackup: set\nRestore to: no "
                   "profile is recorded in this backup.\n\nChrome is not included here.\nFiles of the same name are "
                   "replaced, but not those changed here since the backup.\n\nContinue?",
                   DefaultAnswer::no)};
                QTest::newRow("profile restore of a set that lacks a file it could not copy")
            << "Restore Profile" << false << false << "{\"backup_type\": \"profile\", \"locked_files\": [\"/home/ann/held.pst\"]}" << std::deque<bool>{false}
            << std::vector<ShownDialog>{question(
                   "Start Profile Restore",
                   "This will restore the profile folders and loose files of this backup.\n\nBackup: set\nRestore to: no "
                   "profile is recorded in this backup.\n\nThis backup does not hold 1 file that could not be copied "
                   "when it was made:\n/home/ann/held.pst\n\nChrome is not included here.\nFiles of the same name are "
                   "replaced, but not those changed here since the backup.\n\nContinue?",
                   DefaultAnswer::no)};
        QTest::newRow("chrome restore")
            << "Restore Chrome Only" << false << false
            << "{\"backup_type\": \"chrome_only\", \"created\": \"2025-03-07T14:05:09\"}" << std::deque<bool>{false}
            << std::vector<ShownDialog>{question(
                   "Start Chrome Restore",
                   "This will restore Chrome data only for the currently logged-in user.\n\nBackup: set, made "
                   "2025-03-07 14:05:09\nRestore to:\n{chrome}\n\nChrome files of the same name are replaced, but not those changed here since the backup.\nClose "
                   "Chrome first.\n\nContinue?",
                   DefaultAnswer::no)};
        // Chrome's passwords and cookies are encrypted for the account (and PC) that saved them.
        QTest::newRow("chrome restore of another account's backup")
            << "Restore Chrome Only" << false << false
            << "{\"backup_type\": \"chrome_only\", \"user_profile\": \"{users}alice\"}" << std::deque<bool>{false}
            << std::vector<ShownDialog>{question(
                   "Start Chrome Restore",
                   "This will restore Chrome data only for the currently logged-in user.\n\nBackup: set\nRestore "
                   "to:\n{chrome}\n\nChrome files of the same name are replaced, but not those changed here since the backup.\nClose Chrome first.\n\nThis Chrome "
                   "backup was made for another Windows account or PC ({users}alice). Chrome encrypts saved "
                   "passwords and cookies for the Windows user and PC that saved them, so after this restore Chrome "
                   "cannot read them: sign in to websites again, or use Chrome sync to bring passwords along.\n\n"
                   "Continue?",
                   DefaultAnswer::no)};
    }

    void declining_starts_nothing() {
        QFETCH(QString, button);
        QFETCH(bool, all_profiles);
        QFETCH(bool, elevated);
        QFETCH(QString, set_manifest);
        QFETCH(std::deque<bool>, answers);
        QFETCH(std::vector<ShownDialog>, expected);
        TempDir dir;
        write_file(chrome_data(dir) / "Local State", "{}");
        // The folder that holds the window's profile: the recorded profiles are this PC's.
        const std::string users = path_text(dir / "home") + (NATIVE_PATH_STYLE == PathStyle::windows ? "\\" : "/");
        for (ShownDialog& shown : expected) {
            replace_all(shown.text, "{chrome}", path_text(chrome_data(dir)));
            replace_all(shown.text, "{users}", users);
        }
        const Path location = dir / "backups/nested";
        std::string manifest = from_qstring(set_manifest);
        replace_all(manifest, "{users}", json_text(users));
        if (!manifest.empty()) make_backup_set(location / "set", manifest, 60);
        const std::set<std::string> before = entries_of(location);
        TestWindow window(location, dir / "home/tester", elevated);
        if (all_profiles) window.click("Every Profile on This Machine");
        window.dialogs().yes_no_answers = answers;

        window.click(button);
        QCOMPARE(window.dialogs().shown, expected);
        QVERIFY(window.dialogs().yes_no_answers.empty());
        QVERIFY(!window.main_window().is_busy());
        // The location exists even when the user declined a backup; nothing was added to it.
        QVERIFY(is_folder(location));
        QCOMPARE(entries_of(location), before);
    }

    // A running Chrome would write over what is restored: nothing is asked or started.
    void restore_chrome_is_refused_while_chrome_runs() {
        TempDir dir;
        make_backup_set(dir / "backups/set", manifest_of_type("chrome_only"), 60);
        EnvironmentSources environment = fixed_environment(dir / "backups", dir / "home/tester", false);
        environment.chrome_running = [] { return true; };
        TestWindow window(std::move(environment));
        window.click("Restore Chrome Only");
        QCOMPARE(window.dialogs().shown, (std::vector<ShownDialog>{{"error", "Chrome Is Running",
                                                                    "Chrome is running. Close every Chrome window (and "
                                                                    "Chrome in the notification area), then start "
                                                                    "Restore Chrome Only again: a running Chrome "
                                                                    "overwrites the restored files and holds some of "
                                                                    "them open."}}));
        QVERIFY(!window.main_window().is_busy());
    }

    // The backup location on the profile's drive, in the temporary folder: the question says
    // so, and asks all the same.
    void the_backup_question_warns_of_a_location_that_is_no_safe_place() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        const Path location = dir / "temp/backups";
        std::filesystem::create_directories(profile);
        EnvironmentSources environment = fixed_environment(location, profile, false);
        environment.location_warning = [&](const Path& where, const std::vector<Path>& profiles) {
            return location_warning(where, profiles, dir / "temp");
        };
        TestWindow window(std::move(environment));
        window.dialogs().yes_no_answers = {false};
        window.click("Backup Profile");
        std::string expected =
            "This will back up only the currently logged-in user's profile folders and loose files.\n\n"
            "Chrome is not included here.\nPause OneDrive sync first.\n\n";
        expected.append("Warning: the backup location ")
            .append(path_text(location))
            .append(" lies in the temporary folder ")
            .append(path_text(dir / "temp"))
            .append(NATIVE_PATH_STYLE == PathStyle::windows
                        ? ", which Windows and clean-up tools empty.\nWarning: the backup location "
                        : ", which the system and clean-up tools empty.\nWarning: the backup "
                          "location ")
            .append(path_text(location))
            .append(" is on the same drive as ")
            .append(path_text(profile))
            .append(". If that drive fails or is wiped, the backup is lost with it.\n\nContinue?");
        QCOMPARE(window.dialogs().shown,
                 std::vector<ShownDialog>{question("Start Profile Backup", expected, DefaultAnswer::yes)});
    }

    // A logged-in profile the system does not list as the account's is a temporary one on
    // Windows: the backup and restore questions say so. Elsewhere a home is any folder.
    void the_questions_warn_of_a_profile_the_system_does_not_list() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        write_file(profile / "Documents/a.txt", "a");
        make_backup_set(dir / "backups/profile_backup_2025-03-07_14-05-09", manifest_of_type("profile"), 60);
        EnvironmentSources environment = fixed_environment(dir / "backups", profile, false);
        std::vector<Path> asked;
        environment.account_profile = [&](const Path& asked_about) {
            asked.push_back(asked_about);
            return false;
        };
        TestWindow window(std::move(environment));
        window.dialogs().yes_no_answers = {false, false};
        window.click("Backup Profile");
        window.click("Restore Profile");
        const std::string said = path_text(profile) + " is a temporary profile";
        const std::vector<ShownDialog>& shown = window.dialogs().shown;
        QCOMPARE(shown.size(), std::size_t{2});
        for (const ShownDialog& question : shown) {
            QVERIFY2((question.text.find(said) != std::string::npos) == (NATIVE_PATH_STYLE == PathStyle::windows),
                     question.text.c_str());
        }
        QCOMPARE(asked, (std::vector<Path>{profile, profile}));
        QVERIFY(!window.main_window().is_busy());
    }

    // A backup drive that cannot keep encrypted files encrypted: the question asks what becomes
    // of them, and a backup starts only on Yes.
    void the_backup_question_asks_about_encrypted_files_where_they_would_lose_encryption() {
        TempDir dir;
        EnvironmentSources environment = fixed_environment(dir / "backups", dir / "home/tester", false);
        Path asked_about;
        std::vector<Path> profiles_searched;
        environment.encryption_lost = [&](const Path& location, const std::vector<Path>& profiles) {
            asked_about = location;
            profiles_searched = profiles;
            return true;
        };
        TestWindow window(std::move(environment));
        window.dialogs().choice_answers = {std::nullopt};
        window.click("Backup Profile");
        ShownDialog expected = question("Start Profile Backup", BACKUP_CURRENT, DefaultAnswer::yes);
        expected.choices = {
            "Encrypted files: leave them out and list them (the backup drive cannot keep them encrypted)",
            "Encrypted files: copy them decrypted (anyone with the backup drive can read them)"};
        QCOMPARE(window.dialogs().shown, std::vector<ShownDialog>{expected});
        QCOMPARE(path_text(asked_about), path_text(dir / "backups"));
        QCOMPARE(profiles_searched, std::vector<Path>{dir / "home/tester"});
        QVERIFY(!window.main_window().is_busy());
    }

    // The program kept in Desktop with its backups beside it: the question says what stays out.
    void the_backup_question_says_when_backups_lie_in_what_it_takes() {
        TempDir dir;
        const Path profile = dir / "home/tester";
        const Path location = profile / "Desktop/Vellmorn Tools";
        make_backup_set(location / "profile_backup_2025-03-07_14-05-09", manifest_of_type("profile"), 60);
        TestWindow window(location, profile);
        window.dialogs().yes_no_answers = {false};
        window.click("Backup Profile");
        const std::string expected =
            "This will back up only the currently logged-in user's profile folders and loose files.\n\n"
            "Chrome is not included here.\nPause OneDrive sync first.\n\nThe backup location " + path_text(location) +
            " lies inside a folder this backup takes: the backups kept there (1 so far) are left out of it.\n\n"
            "Continue?";
        QCOMPARE(window.dialogs().shown, std::vector<ShownDialog>{question("Start Profile Backup", expected, DefaultAnswer::yes)});
    }

    // The profiles the question names as places are those the restore writes; it writes none
    // after a record without a full profile folder, nor anything where the program runs.
    void the_restore_question_names_the_places_the_restore_writes() {
        TempDir dir;
        const Path users = dir / "Users";
        const Path set = dir / "backups/set";
        const auto record = [](const std::string& name, const std::string& path) {
            return "{\"profile_name\": \"" + name + "\", \"profile_path\": \"" + json_text(path) + "\"}";
        };
        make_backup_set(set,
                        "{\"backup_type\": \"profile\", \"profile_scope\": \"all\", \"source_profiles\": [" +
                            record("alice", path_text(users / "alice")) + ", " + record("x", "x") + ", " +
                            record("bob", path_text(users / "bob")) + "]}",
                        60);
        for (const char* name : {"alice", "x", "bob"}) {
            write_file(set / "Profiles" / name / "LooseProfileFiles/notes.txt", name);
        }
        const Path here = dir / "current folder";
        fs::create_directories(here);
        const Path before = fs::current_path();
        fs::current_path(here);
        TestWindow window(dir / "backups", users / "tester");
        window.dialogs().yes_no_answers = {true};
        window.click("Restore Profile");
        QTRY_VERIFY_WITH_TIMEOUT(!window.main_window().is_busy(), 20000);
        fs::current_path(before);

        const std::string& question = window.dialogs().shown.front().text;
        std::vector<std::string> named;
        for (const Path& profile : {users / "alice", users / "bob"}) {
            // Appended, not joined through a temporary: a false -Wrestrict of mingw's GCC 12.
            std::string line(1, '\n');
            line.append(path_text(profile)).append(1, '\n');
            if (question.find(line) != std::string::npos) {
                named.push_back(path_name(profile));
            }
        }
        QCOMPARE(named, std::vector<std::string>{"alice"});
        QCOMPARE(entries_of(users), std::set<std::string>{"alice"});
        QCOMPARE(read_file(users / "alice/notes.txt"), std::string("alice"));
        QVERIFY(entries_of(here).empty());
        const ShownDialog& failed = window.dialogs().shown.back();
        QCOMPARE(failed.title, std::string("Restore Failed"));
        QVERIFY2(failed.text.find("The backup records no full profile folder for x (\"x\")") != std::string::npos,
                 failed.text.c_str());
    }

    void a_chrome_backup_without_chrome_data_asks_nothing_and_says_where_it_looked() {
        TempDir dir;
        fs::create_directories(dir / "home/tester/AppData/Local/Google");
        TestWindow window(dir / "backups", dir / "home/tester");
        window.dialogs().yes_no_answers = {true};

        window.click("Backup Chrome Only");
        QCOMPARE(
            window.dialogs().shown,
            (std::vector<ShownDialog>{{"error", "Error",
                                       "\"Backup Chrome Only\" failed.\n\nChrome user data folder was not found: " +
                                           path_text(chrome_data(dir))}}));
        QCOMPARE(window.dialogs().yes_no_answers.size(), std::size_t{1});
        QVERIFY(!window.main_window().is_busy());
        QVERIFY(entries_of(dir / "backups").empty());
    }

    void a_busy_window_refuses_every_start() {
        TempDir dir;
        make_backup_set(dir / "backups/set", manifest_of_type("profile"), 60);
        TestWindow window(dir / "backups", dir / "home/tester");
        QVERIFY(window.main_window().current_restore_path());
        window.main_window().set_backup_location_text(path_text(dir / "new"));
        window.main_window().set_busy(true);
        window.main_window().start_backup_profile();
        window.main_window().start_restore_profile();
        window.main_window().start_backup_chrome_only();
        window.main_window().start_restore_chrome_only();
        window.main_window().start_verify_backup();
        QVERIFY(window.dialogs().shown.empty());
        QVERIFY(!path_exists(dir / "new"));
    }
};

VELLMORN_WINDOW_TEST(StartHandlersTest)

}  // namespace vellmorn::testing

#include "start_handlers_test.moc"
