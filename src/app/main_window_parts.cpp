// Restores that leave the profiles as they are or change little of them: a set's folders
// into a folder of the person's choice, to look at first, and one file or folder of a set,
// to its place in the profile or into a folder chosen. Both start from "Backups...".

#include "app/backups_dialog.h"
#include "app/main_window.h"
#include "app/window_texts.h"

#include "backupset/catalogue.h"
#include "backupset/manifest_reader.h"
#include "backupset/set_layout.h"
#include "jobs/job_questions.h"
#include "jobs/jobs.h"
#include "jobs/profile_records.h"

namespace vellmorn {

namespace {

// The set's checks as a restore makes them; nothing, after an error dialog that says what
// is wrong, when one fails.
std::optional<RestoreCheck> checked_profile_set(const Path& set, Dialogs& dialogs) {
    RestoreCheck check = check_restore_source(set, PROFILE_BACKUP_TYPE);
    if (check.passed()) return check;
    dialogs.show_error("Error", check.error_text, "");
    return std::nullopt;
}

// The folder the chooser of a part opens on: the data of the set's one profile, or for a set
// of several the folder that holds each profile's.
Path parts_root(const Path& set) {
    const ReadManifest manifest = read_manifest(set);
    const auto& records = manifest.source_profiles.checked();
    if (records.size() == 1) return record_place(set, records.front().checked()).data;
    return set / path_from_text(PROFILES_DIR);
}

}  // namespace

void MainWindow::restore_set_into_folder(const Path& set) {
    if (is_busy_) return;
    const std::optional<RestoreCheck> check = checked_profile_set(set, dialogs_);
    if (!check) return;
    const std::optional<std::string> chosen =
        dialogs_.choose_folder("Restore to Another Folder", path_text(get_backup_root()));
    if (!chosen) return;
    const Path into = path_from_text(*chosen);
    const std::vector<RestoreItem> items = restore_items(set);
    const auto answer = dialogs_.ask_yes_no_ticking(
        "Restore to Another Folder",
        backup_line(set, check->created) +
            "\n\nThis will restore the folders ticked below into\n" + path_text(into) +
            "\nas plain folders (Desktop, Documents, ...; a folder for each profile of a backup of several), so "
            "that you can look at them first. No profile changes.\n\nContinue?",
        {}, 0, restore_item_labels(items), DefaultAnswer::yes);
    if (!answer) return;
    if (nothing_ticked(items, answer->ticked)) {
        dialogs_.show_error("Nothing to Restore", NOTHING_TICKED, "");
        return;
    }
    ProfileRestoreRequest request{.backup_set = set,
                                  .current_user_profile = current_user_profile_,
                                  .target = RestoreTarget::recorded,
                                  .users_root = environment_.users_root,
                                  .into_folder = into};
    apply_ticked_items(items, answer->ticked, request);
    restore_from_backups(std::move(request));
}

void MainWindow::restore_part_of_set(const Path& set) {
    if (is_busy_) return;
    const std::optional<RestoreCheck> check = checked_profile_set(set, dialogs_);
    if (!check) return;
    const Path root = parts_root(set);
    const std::optional<std::string> chosen = dialogs_.choose_inside("Restore a File or Folder", path_text(root));
    if (!chosen) return;
    const Path part = path_from_text(*chosen).lexically_relative(root);
    // The chooser shows the set alone; a path that leads out of it is none to restore.
    if (part.empty() || *part.begin() == path_from_text("..") || part == path_from_text(".")) {
        dialogs_.show_error("Error", "Choose a file or folder inside the backup.", "");
        return;
    }
    const bool one_profile = may_restore_onto_current_profile(check->scope, check->profiles.size());
    const auto where = dialogs_.ask_yes_no_choosing(
        "Restore a File or Folder",
        backup_line(set, check->created) + "\n\nThis will restore\n" + path_text(part) +
            "\nfrom this backup. Files of the same name are replaced, but not those changed here since the "
            "backup.\n\nContinue?",
        {one_profile ? "To its place in the logged-in profile" : "To its place in the profile it was backed up from",
         "Into a folder I choose next"},
        0, DefaultAnswer::yes);
    if (!where) return;
    ProfileRestoreRequest request{.backup_set = set,
                                  .current_user_profile = current_user_profile_,
                                  .target = one_profile ? RestoreTarget::current : RestoreTarget::recorded,
                                  .users_root = environment_.users_root,
                                  .parts = {part}};
    if (*where == 1) {
        const std::optional<std::string> into =
            dialogs_.choose_folder("Restore a File or Folder", path_text(get_backup_root()));
        if (!into) return;
        request.into_folder = path_from_text(*into);
    }
    restore_from_backups(std::move(request));
}

void MainWindow::restore_from_backups(ProfileRestoreRequest request) {
    backups_dialog_->close();
    // The focus comes back to the button that opened the dialog.
    pressed_button_ = backups_button_;
    launch(JobKind::restore, [request = std::move(request)](JobEvents& events, const CancelFlag* cancel) {
        run_restore_profile(request, events, cancel);
    });
    pressed_button_ = nullptr;
}

}  // namespace vellmorn
