// The restore source: the newest backup by default, or one chosen by hand.

#include "app/main_window.h"
#include "app/qt_text.h"
#include "backupset/catalogue.h"
#include "backupset/local_time.h"
#include "backupset/set_listing.h"
#include "jobs/last_backup.h"

#include <QLabel>

namespace vellmorn {

void MainWindow::refresh_latest_backup_label() {
    update_schedule_label();
    // A location that cannot be listed says nothing here: the failure below says why.
    try {
        last_backup_label_->setText(to_qstring(last_backup_text(list_backup_sets(get_backup_root()), local_now())));
    } catch (const std::exception&) {
        last_backup_label_->clear();
    }
    set_restore_source(refreshed_restore_source(current_restore_path_, get_existing_backups(get_backup_root())));
}

void MainWindow::select_restore_backup() {
    const auto chosen = dialogs_.choose_folder("Select Backup Folder", backup_location_text());
    if (!chosen) return;
    const Path folder = path_from_text(*chosen);
    if (!is_backup_set(folder)) {
        dialogs_.show_error("Invalid Backup", "That folder does not appear to be a valid backup.", "");
        return;
    }
    set_restore_source(folder);
}

}  // namespace vellmorn
