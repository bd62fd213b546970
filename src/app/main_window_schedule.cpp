// "Schedule...": the backup the window's choices make, run on its own by the system's
// scheduler, and the line under the location that says when it runs next and what became
// of its last run.

#include "app/main_window.h"

#include "app/qt_text.h"
#include "app/window_styles.h"
#include "backupset/local_time.h"
#include "env/environment.h"
#include "env/fs_queries.h"
#include "jobs/backup_log.h"
#include "jobs/backup_schedule.h"
#include "jobs/scheduled_runs.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>

namespace vellmorn {

namespace {

// Turns the choices ticked in the window into a task for the system's scheduler, and reads that
// task back to describe it. Both methods go through environment_.task_scheduler and decode what it
// holds with schedule_of_task, so they tell apart three states: no task, a task that does not
// decode, and a readable schedule. Scheduling asks first, then removes or registers, and then
// refreshes the label, which takes its words from the scheduler and not from the answer just
// given.
constexpr const char* TITLE = "Schedule";

// The profile is named only when the schedule does not cover every profile. With keep at 5 the
// text ends in "The newest 5 backups are kept."; without a value that sentence is left out.
std::string backup_text(const BackupSchedule& schedule, const Path& profile) {
    const std::string whose =
        schedule.every_profile ? "every profile on this machine" : "the profile " + path_text(profile);
    return "The backup of " + whose + ": " + item_names(schedule.folders, true) + ", into " + path_text(schedule.location) +
           (schedule.full ? ", every file copied." : ", unchanged files stored once.") +
           (schedule.keep ? " The newest " + std::to_string(*schedule.keep) + " backups are kept." : "");
}

// The next run is worked out from the local time of the call, so the text holds for that moment
// only. It has no full stop: callers add their own.
std::string next_text(const BackupSchedule& schedule) {
    return repeat_text(schedule) + ", next on " + run_time_text(next_run(schedule, local_now()));
}

// Qt does not apply style sheet rules again when a dynamic property changes, so the label is
// unpolished and polished to make the new value show.
void set_style(QLabel& label, const char* style) {
    label.setProperty(STYLE_PROPERTY, style);
    label.style()->unpolish(&label);
    label.style()->polish(&label);
}

}  // namespace

void MainWindow::update_schedule_label() {
    if (!environment_.task_scheduler) {
        schedule_label_->hide();
        return;
    }
    std::string text;
    bool warn = false;
    // An exception while the task or the last run is read ends up as the label's text. The catch
    // assigns the text afresh, so nothing half built is shown.
    try {
        const std::optional<ScheduledTask> task = environment_.task_scheduler->read();
        // Empty both without a task and with one that does not decode, which is why the task is
        // tested first below.
        const std::optional<BackupSchedule> schedule = task ? schedule_of_task(*task) : std::nullopt;
        if (!task) {
            text = "No backup is scheduled.";
        } else if (!schedule) {
            text = "The schedule holds a backup this version cannot read: open Schedule... to save it again.";
            warn = true;
        } else {
            text = "Scheduled: " + next_text(*schedule) + ".";
            // A portable program moved since: the task would start nothing.
            if (!is_file(task->program)) {
                text += " It starts " + path_text(task->program) +
                        ", which is no longer there: open Schedule... and save it again.";
                warn = true;
            }
            // An empty folder means there is no log to look in. A warning about the last run goes
            // on a line of its own, after whatever was said about the program.
            if (!environment_.runs_log_folder.empty()) {
                if (const auto run = last_scheduled_run(environment_.runs_log_folder)) {
                    if (const std::string warning = scheduled_run_warning(*run); !warning.empty()) {
                        text += "\n" + warning;
                        warn = true;
                    }
                }
            }
        }
    } catch (const std::exception& error) {
        text = std::string("The schedule could not be read: ") + error.what();
        warn = true;
    }
    schedule_label_->setText(to_qstring(text));
    set_style(*schedule_label_, warn ? WARNING_STYLE : STATUS_STYLE);
    schedule_label_->show();
}

void MainWindow::schedule_backup() {
    if (!environment_.task_scheduler) {
        dialogs_.show_error(TITLE, "This computer has no scheduler that this program can use.", "");
        return;
    }
    const EnvironmentSources::TaskScheduler& scheduler = *environment_.task_scheduler;
    const std::optional<ScheduledTask> task = scheduler.read();
    const std::optional<BackupSchedule> current = task ? schedule_of_task(*task) : std::nullopt;

    const bool administrator = environment_.is_admin();
    // The window gives the location, scope, linking and folders; the repeat, time and number to
    // keep are filled in from the answer further down.
    BackupSchedule schedule{.location = absolute_backup_root(),
                            .every_profile = all_profiles_button_->isChecked(),
                            .full = !link_unchanged_box_->isChecked(),
                            .folders = chosen_items()};
    std::string now = "No backup is scheduled now.";
    if (current) {
        now = "Now: " + next_text(*current) + ".";
    } else if (task) {
        now = "A schedule is there that this version cannot read: save this one in its place, or remove it.";
    }
    // A task that cannot be read still counts as scheduled, since the text above offers to remove
    // it.
    ScheduleQuestion question{
        .backup = backup_text(schedule, current_user_profile_), .now = now, .scheduled = task.has_value()};
    // The dialog starts from the readable schedule's times. A keep of 0 stands for no limit: a
    // missing value becomes 0 here, and an answer of 0 leaves it unset below.
    if (current) {
        question.times = {.weekly = current->repeat == Repeat::weekly,
                          .weekday = current->weekday,
                          .hour = current->hour,
                          .minute = current->minute,
                          .keep = current->keep.value_or(0)};
    }
    const std::optional<ScheduleAnswer> answer = dialogs_.ask_schedule(question);
    if (!answer) return;
    // Removal comes before the checks on folders and administrator rights, so a schedule can be
    // removed with nothing ticked or without those rights.
    if (answer->remove) {
        scheduler.remove();
        update_schedule_label();
        dialogs_.show_info("Schedule Removed", "The backup no longer runs on its own.", "");
        return;
    }
    if (schedule.folders.is_nothing()) {
        dialogs_.show_error(TITLE, "No folder is ticked in the \"Included\" box: there is nothing to back up.", "");
        return;
    }
    if (schedule.every_profile && !administrator) {
        dialogs_.show_error(TITLE,
                            "A backup of every profile runs as administrator. Start this program as administrator "
                            "to schedule it.",
                            "");
        return;
    }
    const ScheduleTimes& times = answer->times;
    schedule.repeat = times.weekly ? Repeat::weekly : Repeat::daily;
    schedule.weekday = times.weekday;
    schedule.hour = times.hour;
    schedule.minute = times.minute;
    if (times.keep > 0) schedule.keep = times.keep;
    // Registered before the label is refreshed: the label reads the scheduler and would otherwise
    // still describe the previous state.
    scheduler.register_task(task_of_schedule(schedule, get_app_path(), administrator));
    update_schedule_label();
    dialogs_.show_info("Backup Scheduled",
                       next_text(schedule) + ".\n\n" + backup_text(schedule, current_user_profile_) +
                           "\n\nIt runs while you are signed in to this computer. Each run adds its words to " +
                           std::string(BACKUP_LOG_NAME) + " in the backup location.",
                       "");
}

}  // namespace vellmorn
