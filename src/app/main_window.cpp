#include "app/main_window.h"

#include "app/qt_text.h"
#include "app/stderr_report.h"
#include "app/window_texts.h"
#include "env/elevated_start.h"
#include "env/environment.h"
#include "env/errors.h"
#include "env/running_programs.h"
#include "env/session_account.h"
#include "env/known_folders.h"
#include "env/machine_profiles.h"
#include "jobs/chrome_restore_checks.h"
#include "jobs/encrypted_files.h"
#include "jobs/location_warning.h"
#include "jobs/previous_set.h"
#include "program_identity.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

namespace vellmorn {

namespace {

// The room a backup takes, counted as the backup counts. It copies at most that much when
// it links to a previous set.
BackupRoom measure_backup_room(const std::vector<Path>& profiles, const Path& users_root, const ItemChoice& items,
                               const Path& location, bool link_unchanged) {
    std::vector<KnownFolders> known;
    std::vector<std::string> paths;
    for (const Path& profile : profiles) {
        known.push_back(find_known_folders(profile));
        paths.push_back(path_text(profile));
    }
    bool linked = false;
    if (link_unchanged) {
        try {
            const SetKind kind = profiles.size() == 1 ? SetKind::current_profile : SetKind::all_profiles;
            linked = find_previous_set(location, kind, paths).has_value();
        } catch (const OsError&) {
            // A location that cannot be listed has no previous set; the backup says what is wrong.
        }
    }
    return backup_room(known, users_root, items, location, linked);
}

}  // namespace

EnvironmentSources EnvironmentSources::system() {
    return {.current_user_profile = get_current_user_profile,
            .default_backup_location = get_default_backup_location,
            .is_admin = vellmorn::is_admin,
            .location_warning =
                [](const Path& location, const std::vector<Path>& profiles) {
                    return vellmorn::location_warning(location, profiles, system_temp_folder());
                },
            .other_account = running_as_another_account,
            .chrome_running = [] { return program_running(CHROME_PROGRAM); },
            .encryption_lost =
                [](const Path& location, const std::vector<Path>& profiles) {
                    // The drive is asked first: the search of the profiles takes longer.
                    return encryption_lost_at(location) &&
                           find_encrypted_files(profiles, ENCRYPTED_SEARCH_TIME) != EncryptedFiles::none;
                },
            .backup_room = measure_backup_room,
            .account_profile = has_account_profile,
            .settings = user_settings,
            .task_scheduler = TaskScheduler{.read = read_scheduled_task,
                                            .register_task = register_scheduled_task,
                                            .remove = remove_scheduled_task},
            .snapshots = system_snapshot_provider(),
            .start_elevated = can_start_elevated() ? std::function<void(const std::vector<std::string>&)>(
                                                         [](const std::vector<std::string>& arguments) {
                                                             vellmorn::start_elevated(get_app_path(), arguments);
                                                         })
                                                   : nullptr,
            .runs_log_folder = get_user_state_folder()};
}

MainWindow::MainWindow(QWidget& root, Dialogs& dialogs, EnvironmentSources environment)
    : root_(root), dialogs_(dialogs), environment_(std::move(environment)) {
    root_.setWindowTitle(to_qstring(APP_TITLE));
    QPalette palette = root_.palette();
    palette.setColor(QPalette::Window, QColor("#f4f4f4"));
    root_.setPalette(palette);
    root_.setAutoFillBackground(true);

    current_user_profile_ = environment_.current_user_profile();
    if (environment_.other_account) other_account_ = environment_.other_account();
    default_backup_location_ = environment_.default_backup_location();
    job_status_ = "Ready.";
    status_text_ = job_status_;
    summary_text_ = "Last result: None";
    progress_percent_ = 0;
    is_busy_ = false;

    if (environment_.settings) settings_ = environment_.settings();

    setup_styles();
    build_ui();
    // Before the backups are listed: the restore source is looked for where the location is.
    restore_settings();
    remember_changes();
    count_item_sizes();
    place_on_screen();
    // The window starts even when the backup location cannot be listed; nothing is
    // selected then.
    run_reporting_failures("Could not list the backups", [this] { refresh_latest_backup_label(); });
    update_admin_status_label();
    root_.installEventFilter(this);
}

// Here, where QSettings is known: the settings write what is left to write as they go.
MainWindow::~MainWindow() {
    if (item_count_cancel_) item_count_cancel_->request();
    // A count stops within a folder's listing; one stuck on a slow drive is not waited for long.
    for (int waited = 0; item_counts_running_->load() > 0 && waited < 5000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string MainWindow::backup_location_text() const { return from_qstring(backup_entry_->text()); }

void MainWindow::set_backup_location_text(const std::string& text) { backup_entry_->setText(to_qstring(text)); }

void MainWindow::set_status(const std::string& text) {
    job_status_ = text;
    show_status();
}

bool MainWindow::stopping() const { return is_busy_ && job_cancel_ && job_cancel_->requested(); }

void MainWindow::show_status() {
    status_text_ = stopping() ? std::string(STOPPING_STATUS) : job_status_;
    status_label_->setText(wrappable(to_qstring(status_text_)));
}

void MainWindow::set_summary(const std::string& text) {
    summary_text_ = text;
    summary_label_->setText(wrappable(to_qstring(text)));
}

void MainWindow::set_progress(double percent) {
    progress_percent_ = percent;
    // The bar ignores values outside its range; a count that ran past its total shows full.
    progress_->setValue(static_cast<int>(std::clamp(std::round(percent), 0.0, 100.0)));
}

std::string MainWindow::progress_text() const {
    return from_qstring(QString(progress_->format()).replace(QStringLiteral("%%"), QStringLiteral("%")));
}

void MainWindow::set_progress_text(const std::string& text) {
    // The bar's format would take "%" for the start of a placeholder.
    progress_->setFormat(to_qstring(text).replace(QLatin1Char('%'), QStringLiteral("%%")));
    progress_->setTextVisible(!text.empty());
}

ProfileScope MainWindow::profile_scope() const {
    return all_profiles_button_->isChecked() ? ProfileScope::all : ProfileScope::current;
}

bool MainWindow::link_unchanged() const { return link_unchanged_box_->isChecked(); }

std::string MainWindow::temporary_warning(bool restore) const {
    const bool listed = !environment_.account_profile || environment_.account_profile(current_user_profile_);
    return temporary_profile_warning(current_user_profile_, listed, restore);
}

std::string MainWindow::admin_status_text() const { return from_qstring(admin_status_label_->text()); }

void MainWindow::set_restore_source(std::optional<Path> path) {
    current_restore_path_ = std::move(path);
    restore_entry_->setText(
        to_qstring(current_restore_path_ ? path_text(*current_restore_path_) : std::string(NO_BACKUP_SELECTED)));
}

void MainWindow::set_busy(bool busy) {
    is_busy_ = busy;
    // Verify Backup runs a job as well, and so do the actions of Backups...: one job at a time.
    for (QPushButton* button : {backup_profile_button_, restore_profile_button_, backup_chrome_button_,
                                restore_chrome_button_, refresh_button_, verify_button_, backups_button_}) {
        button->setEnabled(!busy);
    }
    cancel_button_->setEnabled(busy && job_kind_ != JobKind::verify && !(job_cancel_ && job_cancel_->requested()));
    show_status();
    if (!busy && job_kind_ == JobKind::deletion) refresh_after_deletion();
    if (!busy) withdraw_close_question();
    // Disabled, the button lost the focus to the next control that could take it; the
    // keyboard goes on where the person left it.
    if (!busy && job_button_) {
        job_button_->setFocus(Qt::OtherFocusReason);
        job_button_ = nullptr;
    }
    if (!busy && close_when_job_ends_) {
        close_when_job_ends_ = false;
        close_after_final_dialog();
    }
}

void MainWindow::close_after_final_dialog() {
    // The job's final dialog, still open, says what the stop did: the window waits until it
    // has been read, so that closing does not take the dialog with it.
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        connect(dialog, &QObject::destroyed, this, [this] { root_.close(); }, Qt::QueuedConnection);
        return;
    }
    root_.close();
}

void MainWindow::cancel_job() {
    if (!is_busy_ || !job_cancel_) return;
    job_cancel_->request();
    // Said at once: the copy under way ends first, which can take a moment.
    cancel_button_->setEnabled(false);
    show_status();
}

bool MainWindow::may_close() {
    if (!is_busy_) return true;
    // Stopping already: the window goes when the job has ended.
    if (close_when_job_ends_ || (job_cancel_ && job_cancel_->requested())) {
        close_when_job_ends_ = true;
        return false;
    }
    const char* question =
        job_kind_ == JobKind::backup     ? "A backup is running.\n\nStop it and close the window? The incomplete "
                                           "backup will be removed."
        : job_kind_ == JobKind::restore  ? "A restore is running.\n\nStop it and close the window? Files restored so "
                                           "far stay restored."
        : job_kind_ == JobKind::deletion ? "Backups are being deleted.\n\nStop and close the window? A backup "
                                           "stopped part-way is no longer a backup."
        : job_kind_ == JobKind::check    ? "A backup is being checked. It writes nothing.\n\nStop it and close the "
                                           "window?"
                                         : "A verification is running. It writes nothing.\n\nClose the window when it "
                                           "has ended?";
    asking_to_close_ = true;
    // Stopping throws work away: No is the answer Return gives.
    const bool stop = dialogs_.ask_yes_no("Stop the Job?", question, DefaultAnswer::no);
    asking_to_close_ = false;
    // The job may have ended while the question was open: the question was taken away, or its
    // answer came too late to mean anything; the window stays.
    if (!stop || !is_busy_) return false;
    cancel_job();
    close_when_job_ends_ = true;
    return false;
}

void MainWindow::withdraw_close_question() {
    if (asking_to_close_) dialogs_.withdraw_question();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &root_ && event->type() == QEvent::Close && !may_close()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void MainWindow::browse_backup_location() {
    const auto chosen = dialogs_.choose_folder("Select Backup Location", backup_location_text());
    if (!chosen) return;
    set_backup_location_text(*chosen);
    refresh_latest_backup_label();
}

void MainWindow::run_control(std::string_view control, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        dialogs_.show_error("Error", "\"" + std::string(control) + "\" failed.\n\n" + error.what(), "");
    } catch (...) {
        dialogs_.show_error("Error", "\"" + std::string(control) + "\" failed.\n\nAn unknown failure occurred.", "");
    }
}

void MainWindow::run_button(QPushButton* button, std::string_view control, const std::function<void()>& action) {
    pressed_button_ = button;
    run_control(control, action);
    pressed_button_ = nullptr;
}

void MainWindow::open_backup_folder() {
    const Path folder = absolute_backup_root();
    // Only shown, never made: a name mistyped in the entry must not become a folder. Its
    // name is quoted, so that a space at its end shows.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (error && is_missing(error)) {
        dialogs_.show_error("Error", "The backup location \"" + path_text(folder) +
                                         "\" does not exist.\n\nCheck its name, or choose a folder with Browse.",
                            "");
        return;
    }
    if (error) throw_os_error(error, "Could not show the folder", folder);
    if (!std::filesystem::is_directory(status)) {
        throw_os_error(std::make_error_code(std::errc::not_a_directory), "Could not show the folder", folder);
    }
    open_folder(folder);
}

Path MainWindow::get_backup_root() const { return path_from_text(backup_location_text()); }

Path MainWindow::absolute_backup_root() const {
    const Path root = get_backup_root();
    std::error_code ec;
    const Path absolute = std::filesystem::absolute(root, ec);
    if (ec) throw OsError(ec, "Could not find the backup location", root);
    // Through its text form, so that an empty location gives the folder itself, not "folder/.".
    return path_from_text(path_text(absolute));
}

void MainWindow::update_admin_status_label() {
    const bool elevated = environment_.is_admin();
    const char* text;
    if (profile_scope() == ProfileScope::all) {
        text = elevated ? "Admin status: Running as Administrator. All-profile backup should have better access."
                        : "Admin status: Not running as Administrator. Some profiles or files may be skipped.";
    } else {
        text = elevated ? "Admin status: Running as Administrator." : "Admin status: Running normally.";
    }
    std::string shown = text;
    // Started with another user's administrator credentials, "current" means that account.
    if (other_account_) {
        shown.append(" The program runs as ")
            .append(other_account_->running_as)
            .append(", not as the signed-in user ")
            .append(other_account_->signed_in)
            .append(": the current profile is ")
            .append(other_account_->running_as)
            .append("'s (")
            .append(path_text(current_user_profile_))
            .append(").");
    }
    admin_status_label_->setText(QString::fromStdString(shown));
}

}  // namespace vellmorn
