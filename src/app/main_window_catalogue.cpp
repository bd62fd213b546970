// The restore source: the newest backup by default, or one chosen by hand.

#include "app/main_window.h"
#include "backupset/catalogue.h"

namespace vellmorn {

void MainWindow::refresh_latest_backup_label() {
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
