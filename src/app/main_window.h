#pragma once
// The main window: owns its widgets, what it shows that no widget keeps, the busy state,
// the restore source and the choices it remembers, and runs every control's operation.

#include "app/dialogs.h"
#include "backupset/profile_scope.h"
#include "env/copy_control.h"
#include "env/path.h"
#include "env/session_account.h"
#include "env/task_schedule.h"
#include "env/volume_snapshot.h"
#include "jobs/backup_room.h"
#include "jobs/item_choice.h"
#include "jobs/jobs.h"
#include "jobs/job_events.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QEvent;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QScrollArea;
class QSettings;
class QSize;
class QVBoxLayout;
class QWidget;

namespace vellmorn {

class BackupsDialog;
struct ShownSet;

// Where the window's facts about the machine come from; the defaults ask the system.
struct EnvironmentSources {
    std::function<Path()> current_user_profile;
    std::function<Path()> default_backup_location;
    std::function<bool()> is_admin;
    // The folder of every profile for the jobs; empty for the system's (machine_profiles.h).
    Path users_root = {};
    // The backup question's warning about a location that is no safe place for the
    // profiles' backup (jobs/location_warning.h). None asked where it is not given.
    std::function<std::string(const Path& location, const std::vector<Path>& profiles)> location_warning = {};
    // The account the program runs as when it is not the signed-in one (env/session_account.h).
    std::function<std::optional<OtherAccount>()> other_account = {};
    // Whether Chrome runs now: Restore Chrome Only is refused then.
    std::function<bool()> chrome_running = {};
    // Whether encrypted files of the profiles would lose their encryption in a backup at a
    // location: the backup question asks what becomes of them then.
    std::function<bool(const Path& location, const std::vector<Path>& profiles)> encryption_lost = {};
    // What a backup of the profiles' chosen items into a location would copy, and whether it
    // fits (jobs/backup_room.h): the backup question says so. Nothing is said where it is not
    // given.
    std::function<BackupRoom(const std::vector<Path>& profiles, const Path& users_root, const ItemChoice& items,
                             const Path& location, bool link_unchanged)>
        backup_room = {};
    // Whether the system lists a profile folder as an account's (env/machine_profiles.h): the
    // logged-in profile is a temporary one when it does not. Every profile is listed where it
    // is not given.
    std::function<bool(const Path& profile)> account_profile = {};
    // Where the window remembers the backup location, the scope and the check box from one
    // start to the next: the user's own settings for the system (the registry under HKCU on
    // Windows, ~/.config on Linux). Nothing is remembered where it is not given.
    std::function<std::unique_ptr<QSettings>()> settings = {};
    // The task that runs the scheduled backup (env/task_schedule.h): read, registered in
    // place of the one before, removed. Where they are not given there is no schedule, and
    // Schedule... says so.
    struct TaskScheduler {
        std::function<std::optional<ScheduledTask>()> read;
        std::function<void(const ScheduledTask&)> register_task;
        std::function<void()> remove;
    };
    std::optional<TaskScheduler> task_scheduler = {};
    // Makes the snapshot that a backup reads files another program holds open from
    // (env/volume_snapshot.h). Where it is not given such files are listed as in use, and the
    // backup question offers no "Copy files that are in use".
    std::shared_ptr<const SnapshotProvider> snapshots = {};
    // Starts this program elevated with a command line (env/elevated_start.h): after a backup
    // that could not copy files held open for want of elevation, the window offers it. Not
    // offered where it is not given.
    std::function<void(const std::vector<std::string>& arguments)> start_elevated = {};
    // Where the scheduled runs leave their outcome (jobs/scheduled_runs.h); none is read
    // where it is empty.
    Path runs_log_folder = {};

    static EnvironmentSources system();
};

// The backup location the window remembers for this user, else the program's folder: where
// the command line puts its backups without --location.
Path remembered_backup_location();
// The settings the window keeps for this user: the registry under HKCU on Windows,
// ~/.config on Linux.
std::unique_ptr<QSettings> user_settings();

class MainWindow : public QObject {
    Q_OBJECT

public:
    // Raises UnknownProfileError when the logged-in user's profile cannot be found.
    MainWindow(QWidget& root, Dialogs& dialogs, EnvironmentSources environment = EnvironmentSources::system());
    ~MainWindow() override;

    Dialogs& dialogs() const { return dialogs_; }

    // The status line and the summary: their labels show the text with line breaks added,
    // so the text itself is kept. While a stop is under way the status line says so, over
    // whatever the job still posts until it has ended.
    const std::string& status_text() const { return status_text_; }
    void set_status(const std::string& text);
    const std::string& summary_text() const { return summary_text_; }
    void set_summary(const std::string& text);
    // The percent last posted: the bar shows it rounded, and full past its end.
    double progress_percent() const { return progress_percent_; }
    void set_progress(double percent);
    // The bar's own text, which the bar's format holds; empty shows none.
    std::string progress_text() const;
    void set_progress_text(const std::string& text);
    // The backup location as its entry holds it.
    std::string backup_location_text() const;
    void set_backup_location_text(const std::string& text);
    // The scope whose button is checked.
    ProfileScope profile_scope() const;
    // The folders and loose files ticked in the "Included" box.
    ItemChoice chosen_items() const;
    void set_chosen_items(const ItemChoice& items);
    QCheckBox* item_box(std::size_t index) const { return item_boxes_.at(index); }
    // Counts, on a worker, what each box would back up for the scope, and shows the sizes
    // beside the boxes once counted; a count under way for the other scope stops.
    void count_item_sizes();
    void show_item_sizes(const std::array<std::uint64_t, 7>& bytes);
    // Whether a backup links files unchanged since the previous one (its check box).
    bool link_unchanged() const;
    std::string admin_status_text() const;

    bool is_busy() const { return is_busy_; }
    const std::optional<Path>& current_restore_path() const { return current_restore_path_; }
    // Shows the path, or that there is none.
    void set_restore_source(std::optional<Path> path);

    QLineEdit* backup_entry() const { return backup_entry_; }
    QLineEdit* restore_entry() const { return restore_entry_; }
    QPushButton* backup_profile_button() const { return backup_profile_button_; }
    QPushButton* restore_profile_button() const { return restore_profile_button_; }
    QPushButton* backup_chrome_button() const { return backup_chrome_button_; }
    QPushButton* restore_chrome_button() const { return restore_chrome_button_; }
    QPushButton* refresh_button() const { return refresh_button_; }
    QPushButton* verify_button() const { return verify_button_; }
    QPushButton* backups_button() const { return backups_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }
    QProgressBar* progress() const { return progress_; }

    void set_busy(bool busy);
    // Runs the operation of the control named; a failure that no check covers is shown in
    // an error dialog with the control's name and the failure's message.
    void run_control(std::string_view control, const std::function<void()>& action);
    // The same for the operation of a button: a job it starts gives the keyboard focus back
    // to the button when it ends, whatever took the focus while the button was disabled.
    void run_button(QPushButton* button, std::string_view control, const std::function<void()>& action);
    void browse_backup_location();
    void open_backup_folder();
    Path get_backup_root() const;
    // The backup root made absolute against the current directory, for jobs and what they
    // show; raises OsError when the current directory cannot be found.
    Path absolute_backup_root() const;
    void update_admin_status_label();

    // The restore source and "Last backup: ..." after a new look at the backup location.
    void refresh_latest_backup_label();
    void select_restore_backup();

    // "Schedule...": the window's backup choices, run every day or week by the system's
    // scheduler; the lines under the location say when it runs next, and warn when its
    // last run failed.
    void schedule_backup();

    // After the final dialog of a backup that left count files held open because it did not
    // run elevated: asks whether to copy them in a backup run as administrator, linked to
    // this one, and starts it.
    void offer_to_copy_held_files(std::uint64_t count);
    QPushButton* schedule_button() const { return schedule_button_; }
    QLabel* last_backup_label() const { return last_backup_label_; }
    QLabel* schedule_label() const { return schedule_label_; }

    void start_backup_profile();
    void start_restore_profile();
    void start_backup_chrome_only();
    void start_restore_chrome_only();
    void start_verify_backup();

    // "Backups...": every set in the backup location, in a dialog over the window that
    // closes when one of its actions starts a job. Raises OsError when the location cannot
    // be listed.
    void show_backups();
    // The dialog open now, if any.
    BackupsDialog* backups_dialog() const;
    // Its actions: the set becomes the restore source, as with Select Backup; Verify on the
    // set; Check Backup, which reads the set against the checksums its record keeps and
    // needs no profile; the sets deleted after a question that names them, their dates and
    // the space they free; for "Keep newest", the older sets found, or a word that there
    // are none.
    void use_backup_for_restore(const Path& set);
    void verify_backup_set(const Path& set);
    // A profile set's folders into a folder the person chooses, as plain folders; one file or
    // folder of it, chosen in a view of the set, to its place in the profile or into a folder.
    void restore_set_into_folder(const Path& set);
    void restore_part_of_set(const Path& set);
    void check_backup_set(const Path& set);
    void delete_backups(const std::vector<ShownSet>& sets);
    void keep_newest_backups(std::size_t keep, const std::vector<ShownSet>& older);
    // Hears every event of the jobs started from now on, on their own threads and before
    // the window does; null for none. Tests hold a job at a known point with it.
    void set_job_listener(std::shared_ptr<JobEvents> listener) { job_listener_ = std::move(listener); }
    // Asks the running job to stop; its final dialog says what happened.
    void cancel_job();
    // Whether the window may close now. While a job runs, asks whether to stop it: on Yes
    // the job stops and the window closes once the job has ended; on No it keeps running.
    bool may_close();
    // Takes away the question of may_close when the job it asks about has ended: its text
    // would no longer be true. The window stays open.
    void withdraw_close_question();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setup_styles();
    // The warning of a temporary logged-in profile for a backup or restore question, or "".
    std::string temporary_warning(bool restore) const;
    void build_ui();
    // The rows of the window, top to bottom.
    void add_header(QVBoxLayout& rows);
    void add_information(QVBoxLayout& rows);
    void add_scope_box(QVBoxLayout& rows);
    void add_location_row(QVBoxLayout& rows);
    void add_restore_row(QVBoxLayout& rows);
    // The schedule's line: when it runs next, what became of its last run.
    void update_schedule_label();
    void add_job_buttons(QVBoxLayout& rows);
    void add_progress(QVBoxLayout& rows);
    void add_included_box(QVBoxLayout& rows);
    // The minimum width, and the height at which every row shows all of its text.
    QSize opening_size() const;
    // Sets the minimum and the opening size, each no larger than the screen the window
    // opens on leaves free, and centres the window there; what does not fit scrolls.
    void place_on_screen();
    // Closes the window once the stopped job's final dialog is gone.
    void close_after_final_dialog();
    // The backup location, the scope and the check box as the settings remember them, and
    // each written there again when it changes.
    void restore_settings();
    void remember_changes();
    // The set a restore of the backup type uses: the restore source when it is a set of that
    // type, else the newest complete one in the backup location. Nothing, after an error
    // dialog that says how to choose one, when there is none.
    std::optional<Path> restore_set(std::string_view backup_type);
    // Whether a stop was asked for and the job has not ended yet.
    bool stopping() const;
    // Shows the job's status line, or that it is stopping.
    void show_status();
    enum class JobKind { backup, restore, verify, check, deletion };
    // Verify Backup on the set, which need not be the restore source.
    void start_verify(const std::optional<Path>& set);
    void start_deleting(const std::vector<ShownSet>& sets);
    // A restore started from "Backups...": the dialog closes and the job runs.
    void restore_from_backups(ProfileRestoreRequest request);
    // After a deletion: a restore source that lost its manifest is one no more.
    void refresh_after_deletion();
    // Marks the window busy and runs the job body on a worker with a poster to this window
    // and the job's stop request.
    void launch(JobKind kind, std::function<void(JobEvents&, const CancelFlag*)> job_body);

    QWidget& root_;
    Dialogs& dialogs_;
    EnvironmentSources environment_;
    std::unique_ptr<QSettings> settings_;  // null when nothing is remembered

    Path current_user_profile_;
    std::optional<OtherAccount> other_account_;  // when the program runs as another account
    Path default_backup_location_;
    std::string status_text_;
    std::string job_status_;  // the job's last status line, shown again once a stop has ended
    std::string summary_text_;
    double progress_percent_ = 0;
    bool is_busy_ = false;
    std::optional<Path> current_restore_path_;
    // The running (or last) job: its kind and its stop request, shared with its worker.
    JobKind job_kind_ = JobKind::backup;
    // The button whose operation runs now (run_button), and the one that started the
    // running job: the focus goes back to it at the job's end.
    QPushButton* pressed_button_ = nullptr;
    QPushButton* job_button_ = nullptr;
    std::shared_ptr<CancelFlag> job_cancel_;
    bool close_when_job_ends_ = false;
    bool asking_to_close_ = false;
    std::shared_ptr<JobEvents> job_listener_;

    QLineEdit* backup_entry_ = nullptr;
    QLineEdit* restore_entry_ = nullptr;
    QPushButton* backup_profile_button_ = nullptr;
    QPushButton* restore_profile_button_ = nullptr;
    QPushButton* backup_chrome_button_ = nullptr;
    QPushButton* restore_chrome_button_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
    QPushButton* verify_button_ = nullptr;
    QPushButton* backups_button_ = nullptr;
    QPushButton* schedule_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_label_ = nullptr;
    QLabel* summary_label_ = nullptr;
    QLabel* admin_status_label_ = nullptr;
    // Under the location: the last backup there, and the schedule with the word of its last run.
    QLabel* last_backup_label_ = nullptr;
    QLabel* schedule_label_ = nullptr;
    QRadioButton* all_profiles_button_ = nullptr;
    QCheckBox* link_unchanged_box_ = nullptr;
    QScrollArea* included_area_ = nullptr;
    // The six folders, then the loose files, in the "Included" box.
    std::array<QCheckBox*, 7> item_boxes_{};
    // The stop request of the count of the boxes' sizes under way, and how many counts still
    // run: the window waits for them as it goes, so that none outlives what it reads.
    std::shared_ptr<CancelFlag> item_count_cancel_;
    std::shared_ptr<std::atomic<int>> item_counts_running_ = std::make_shared<std::atomic<int>>(0);
    QPointer<BackupsDialog> backups_dialog_;
};

}  // namespace vellmorn
