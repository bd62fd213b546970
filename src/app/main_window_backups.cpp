// "Backups...": the dialog of every set in the backup location, and what its actions do
// to the window: the restore source, Verify, Check Backup, and the deletion job.

#include "app/backups_dialog.h"
#include "app/deletion_questions.h"
#include "app/main_window.h"
#include "app/stderr_report.h"
#include "backupset/catalogue.h"
#include "backupset/set_listing.h"
#include "jobs/set_check.h"
#include "jobs/set_deletion.h"

#include <QPushButton>

namespace vellmorn {

void MainWindow::show_backups() {
    if (is_busy_) return;
    const Path root = absolute_backup_root();
    auto* dialog = new BackupsDialog(*this, root, list_backup_sets(root), &root_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    backups_dialog_ = dialog;
    // Modal to the window, without a loop of its own: the window's events go on.
    dialog->open();
}

BackupsDialog* MainWindow::backups_dialog() const { return backups_dialog_; }

void MainWindow::use_backup_for_restore(const Path& set) {
    set_restore_source(set);
    backups_dialog_->close();
}

void MainWindow::verify_backup_set(const Path& set) {
    backups_dialog_->close();
    // The focus comes back to the button that opened the dialog.
    pressed_button_ = backups_button_;
    start_verify(set);
    pressed_button_ = nullptr;
}

void MainWindow::check_backup_set(const Path& set) {
    if (is_busy_) return;
    backups_dialog_->close();
    pressed_button_ = backups_button_;
    // The set alone is read, whatever its state: no profile, and nothing to confirm, as it
    // writes nothing. Unlike Verify it can be stopped, since a large set takes long to read.
    launch(JobKind::check, [set](JobEvents& events, const CancelFlag* cancel) {
        SetCheck result;
        run_check_backup(set, events, result, cancel);
    });
    pressed_button_ = nullptr;
}

void MainWindow::delete_backups(const std::vector<ShownSet>& sets) {
    if (is_busy_ || sets.empty()) return;
    // Deleting cannot be undone: No is the answer Return gives.
    if (!dialogs_.ask_yes_no(sets.size() == 1 ? "Delete Backup" : "Delete Backups", delete_question(sets),
                             DefaultAnswer::no)) {
        return;
    }
    start_deleting(sets);
}

void MainWindow::keep_newest_backups(std::size_t keep, const std::vector<ShownSet>& older) {
    if (is_busy_) return;
    if (older.empty()) {
        dialogs_.show_info("Keep Newest Backups",
                           "No kind of backup has more than " +
                               (keep == 1 ? std::string("one complete backup")
                                          : std::to_string(keep) + " complete backups") +
                               " here: there is nothing to delete.",
                           "");
        return;
    }
    if (!dialogs_.ask_yes_no("Keep Newest Backups", keep_newest_question(keep, older), DefaultAnswer::no)) return;
    start_deleting(older);
}

void MainWindow::start_deleting(const std::vector<ShownSet>& sets) {
    DeletionRequest request;
    for (const ShownSet& shown : sets) request.sets.push_back(shown.set.folder);
    backups_dialog_->close();
    pressed_button_ = backups_button_;
    launch(JobKind::deletion, [request = std::move(request)](JobEvents& events, const CancelFlag* cancel) {
        run_delete_sets(request, events, cancel);
    });
    pressed_button_ = nullptr;
}

void MainWindow::refresh_after_deletion() {
    // What stays of a set deleted part-way has no manifest, and is no backup to restore.
    if (current_restore_path_ && !is_backup_set(*current_restore_path_)) set_restore_source(std::nullopt);
    run_reporting_failures("Could not list the backups", [this] { refresh_latest_backup_label(); });
}

}  // namespace vellmorn
