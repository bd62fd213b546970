// Renders the real window offscreen and saves it as a PNG, for the documentation; with
// --warning-dialog, the final dialog of a restore that could not write every file, its
// details shown; with --job-in-progress, the window during a backup, the bar with its text;
// with --restore-question, the question Restore Profile asks for a backup made on another
// PC, by a profile that does not exist on this one; with --backups-dialog, "Backups..." on
// an example location, its counts filled in; with --schedule-dialog, "Schedule..." for a
// weekly backup, the window's line under the location telling of it.

#include "app/backups_dialog.h"
#include "app/main_window.h"
#include "app/message_box_dialogs.h"
#include "backupset/manifest.h"
#include "env/environment.h"
#include "jobs/job_frame.h"
#include "jobs/job_texts.h"
#include "jobs/result_lines.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

namespace {

// A restore of two profile folders in which two files could not be written.
void show_warning_dialog(QWidget& box_parent, QMessageBox& box) {
    box.setParent(&box_parent, Qt::Dialog);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Restore Finished"));
    using vellmorn::path_from_text;
    using vellmorn::path_text;
    // Paths as the system writes them.
#ifdef _WIN32
    const vellmorn::Path profile = path_from_text(R"(C:\Users\alice)");
    const vellmorn::Path set = path_from_text(R"(E:\profile_backup_2025-03-07_14-05-09)");
#else
    const vellmorn::Path profile = path_from_text("/home/alice");
    const vellmorn::Path set = path_from_text("/media/usb/profile_backup_2025-03-07_14-05-09");
#endif
    const vellmorn::Path in_set = set / path_from_text("Profiles/alice/ProfileFolders/Documents");
    const vellmorn::Path documents = profile / path_from_text("Documents");
    const std::vector<std::string> done = {"alice:Documents (partial)", "alice:Pictures", "alice:Loose Files"};
    const std::vector<std::string> missing = {"alice:Desktop", "alice:Music", "alice:Downloads", "alice:Videos"};
    const std::vector<vellmorn::FailedFile> failed = {
        {.source = in_set / "budget.xlsx", .destination = documents / "budget.xlsx", .cause = {}},
        {.source = in_set / "notes.docx", .destination = documents / "notes.docx", .cause = {}}};
    const vellmorn::JobOutcome outcome{
        .summary_text = "",
        .result_text = vellmorn::result_lines({.done = done, .left_out = {}, .missing = missing, .failed = failed},
                                              vellmorn::RESTORE_RESULT_WORDS, vellmorn::FailedEnd::destination),
        .backup_set = std::nullopt,
        .restored_to = {profile},
        .numbers = {.files_written = 1184,
                    .bytes_written = 912'261'120,
                    .files_identical = 5380,
                    .bytes_identical = 3'221'225'472,
                    .files_failed = 2}};
    box.setText(QString::fromStdString(
        vellmorn::finished_text(vellmorn::PROFILE_RESTORE_TEXTS, outcome, std::chrono::seconds(74))));
    box.setDetailedText(QString::fromStdString(
        "Could not be written: in use by another program (1):\n" + path_text(documents / "budget.xlsx") +
        "\n\nCould not be written: access denied (1):\n" + path_text(documents / "notes.docx")));
    box.setStandardButtons(QMessageBox::Ok);
    box.show();
    for (QAbstractButton* button : box.buttons()) {
        if (box.buttonRole(button) == QMessageBox::ActionRole) button->click();
    }
}

// A profile backup part-way through, as the job posts it.
void show_job_in_progress(vellmorn::MainWindow& window) {
    window.set_busy(true);
    window.set_progress(37.4);
    window.set_progress_text("1,204 of 20,000 files \u00b7 1.2 GB of 3.4 GB \u00b7 about 2 min left");
    window.set_status("Backing up alice - Documents...");
    window.set_summary("Last result: Working...");
}

// A backup of john's profile from the old PC, in a folder of its own.
vellmorn::Path write_old_pc_backup(const QTemporaryDir& folder) {
    using namespace vellmorn;
#ifdef _WIN32
    const char* recorded = R"(C:\Users\john)";
#else
    const char* recorded = "/home/john";
#endif
    const Path set = path_from_text(folder.path().toStdString()) / "profile_backup_2025-03-07_14-05-09";
    ensure_folder(set / "Profiles/john/ProfileFolders/Documents");
    const ProfileManifest manifest{
        .profile_scope = ProfileScope::current,
        .created = {.year = 2025, .month = 3, .day = 7, .hour = 14, .minute = 5, .second = 9},
        .source_profiles = {{.profile_name = "john",
                             .profile_path = recorded,
                             .included_profile_folders = {"Documents"},
                             .included_loose_files = {}}},
        .locked_files = {}};
    write_manifest(set, manifest_json(manifest));
    return set;
}

// A backup location as a person keeps one: weekly backups of alice whose unchanged photos
// the newer set shares with the older one through hard links (the newer one without the
// mail file Outlook held open), a backup of every profile,
// a Chrome backup, and a backup stopped without its manifest. The files are sparse: their
// sizes cost no space.
vellmorn::Path write_example_location(const QTemporaryDir& folder) {
    using namespace vellmorn;
    namespace fs = std::filesystem;
    const Path root = path_from_text(folder.path().toStdString()) / "Backups";
#ifdef _WIN32
    const std::string users = R"(C:\Users\)";
#else
    const std::string users = "/home/";
#endif
    const auto file = [](const Path& path, std::uintmax_t size) {
        ensure_folder(path.parent_path());
        { std::ofstream(path, std::ios::binary); }
        fs::resize_file(path, size);
    };
    const auto profile_set = [&](std::string_view prefix, int day, ProfileScope scope, std::vector<std::string> names,
                                 std::vector<std::string> not_copied = {}) {
        const LocalTime made{.year = 2025, .month = 3, .day = day, .hour = 18, .minute = 30, .second = 0};
        const Path set = root / path_from_text(std::string(prefix) + "_" + format_folder_stamp(made));
        ProfileManifest manifest{
            .profile_scope = scope, .created = made, .source_profiles = {}, .locked_files = std::move(not_copied)};
        for (const std::string& name : names) {
            file(set / "Profiles" / name / "ProfileFolders/Documents/report.docx", 2'200'000);
            // Every folder the manifest lists is there: a set that lacks one is damaged.
            ensure_folder(set / "Profiles" / name / "ProfileFolders/Pictures");
            manifest.source_profiles.push_back({.profile_name = name,
                                                .profile_path = users + name,
                                                .included_profile_folders = {"Documents", "Pictures"},
                                                .included_loose_files = {}});
        }
        write_manifest(set, manifest_json(manifest));
        return set;
    };
    const Path first = profile_set("profile_backup", 2, ProfileScope::current, {"alice"});
    file(first / "Profiles/alice/ProfileFolders/Pictures/holiday.mp4", 912'000'000);
    // Outlook held its mail file open: that backup does not hold it.
    const Path second = profile_set("profile_backup", 9, ProfileScope::current, {"alice"},
                                    {users + "alice" + (users.back() == '/' ? "/" : "\\") +
                                     path_text(path_from_text("Documents/Outlook Files/alice.pst"))});
    fs::create_directories(second / "Profiles/alice/ProfileFolders/Pictures");
    fs::create_hard_link(first / "Profiles/alice/ProfileFolders/Pictures/holiday.mp4",
                         second / "Profiles/alice/ProfileFolders/Pictures/holiday.mp4");
    const Path every = profile_set("all_profiles_backup", 1, ProfileScope::all, {"alice", "bob"});
    file(every / "Profiles/bob/ProfileFolders/Pictures/album.zip", 1'450'000'000);
    const Path chrome = root / "chrome_backup_2025-03-08_12-00-00";
    file(chrome / "ChromeUserData/Default/History", 310'000'000);
    write_manifest(chrome, manifest_json(ChromeManifest{.created = {.year = 2025, .month = 3, .day = 8, .hour = 12},
                                                        .user_profile = users + "alice",
                                                        .locked_files = {},
                                                        .chrome_excluded_dir_names = {},
                                                        .chrome_excluded_file_names = {},
                                                        .chrome_excluded_file_extensions = {}}));
    file(root / "profile_backup_2025-03-10_08-15-00/Profiles/alice/ProfileFolders/Documents/report.docx", 2'200'000);
    return root;
}

// "Backups..." on the example location, once its counts are in, a whole set selected.
vellmorn::BackupsDialog& show_backups_dialog(vellmorn::MainWindow& window, const vellmorn::Path& root) {
    window.set_backup_location_text(vellmorn::path_text(root));
    window.show_backups();
    vellmorn::BackupsDialog& dialog = *window.backups_dialog();
    while (!dialog.counting_done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    dialog.table()->selectRow(1);
    QApplication::processEvents();
    return dialog;
}

// Saves the question once it shows, then answers No.
void save_question_when_shown(const QString& output, bool& saved) {
    QTimer::singleShot(500, [output, &saved] {
        if (QWidget* question = QApplication::activeModalWidget()) {
            saved = question->grab().save(output, "PNG");
            question->close();
        }
    });
}

// Saves the dialog that open shows, once it shows: the program's exit status.
int save_dialog_of(const QString& output, const std::function<void()>& open) {
    bool saved = false;
    save_question_when_shown(output, saved);
    open();
    if (saved) return EXIT_SUCCESS;
    std::cerr << "The dialog did not show, or could not be saved" << std::endl;
    return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vellmorn;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const QString option = arguments.size() == 3 ? arguments[1] : QString();
    const bool warning_dialog = option == QStringLiteral("--warning-dialog");
    const bool job_in_progress = option == QStringLiteral("--job-in-progress");
    const bool restore_question = option == QStringLiteral("--restore-question");
    const bool backups_dialog = option == QStringLiteral("--backups-dialog");
    const bool schedule_dialog = option == QStringLiteral("--schedule-dialog");
    if (arguments.size() != 2 && !warning_dialog && !job_in_progress && !restore_question && !backups_dialog &&
        !schedule_dialog) {
        std::cerr << "usage: vellmorn-screenshot [--warning-dialog | --job-in-progress | --restore-question | "
                     "--backups-dialog | --schedule-dialog] OUTPUT.png"
                  << std::endl;
        return 2;
    }
    QWidget window;
    MessageBoxDialogs dialogs(&window);
    try {
        // The window as it first starts: what the user's own window remembers stays out of the
        // pictures, and nothing shown here is remembered for it.
        EnvironmentSources environment = EnvironmentSources::system();
        environment.settings = nullptr;
        // A schedule of its own, never the machine's, and no word of its runs: every Sunday at
        // 18:30, keeping ten.
        auto example_task = std::make_shared<std::optional<ScheduledTask>>();
        if (schedule_dialog) {
            *example_task = ScheduledTask{.repeat = Repeat::weekly,
                                          .weekday = 6,
                                          .hour = 18,
                                          .minute = 30,
                                          .program = get_app_path(),
                                          .arguments = {"--backup-profile", "--location",
                                                        path_text(get_default_backup_location()), "--keep", "10",
                                                        "--scheduled"}};
            environment.task_scheduler = EnvironmentSources::TaskScheduler{
                .read = [example_task] { return *example_task; },
                .register_task = [example_task](const ScheduledTask& task) { *example_task = task; },
                .remove = [example_task] { example_task->reset(); }};
            environment.runs_log_folder.clear();
        }
        MainWindow main_window(window, dialogs, std::move(environment));
        window.show();
        QMessageBox box;
        if (warning_dialog) show_warning_dialog(window, box);
        if (job_in_progress) show_job_in_progress(main_window);
        QApplication::processEvents();
        if (schedule_dialog) return save_dialog_of(arguments.last(), [&] { main_window.schedule_backup(); });
        if (restore_question) {
            const QTemporaryDir folder;
            main_window.set_restore_source(write_old_pc_backup(folder));
            return save_dialog_of(arguments.last(), [&] { main_window.start_restore_profile(); });
        }
        const QTemporaryDir example;
        QWidget& shown = warning_dialog   ? static_cast<QWidget&>(box)
                         : backups_dialog ? show_backups_dialog(main_window, write_example_location(example))
                                          : window;
        if (!shown.grab().save(arguments.last(), "PNG")) {
            std::cerr << "Could not write " << arguments.last().toStdString() << std::endl;
            return EXIT_FAILURE;
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
