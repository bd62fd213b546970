// The start handlers: their checks and confirmations on the UI thread, then the launch of
// the job on a worker.

#include "app/main_window.h"
#include "app/window_texts.h"
#include "app/window_events.h"
#include "app/worker_launch.h"
#include "backupset/catalogue.h"
#include "backupset/manifest_reader.h"
#include "backupset/set_layout.h"
#include "backupset/set_listing.h"
#include "env/environment.h"
#include "env/errors.h"
#include "env/fs_queries.h"
#include "env/profile_folders.h"
#include "env/writable_folder.h"
#include "jobs/chrome_restore_checks.h"
#include "jobs/restore_record.h"
#include "jobs/chrome_user_data.h"
#include "jobs/job_questions.h"
#include "jobs/jobs.h"
#include "jobs/job_texts.h"
#include "jobs/location_warning.h"
#include "jobs/newer_files.h"
#include "jobs/progress_text.h"
#include "jobs/verify.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

namespace {

// The checks of the restore source; shows the first failed check's error.
RestoreCheck checked_restore_source(const std::optional<Path>& source, std::string_view expected_type,
                                    Dialogs& dialogs) {
    RestoreCheck check = check_restore_source(source, expected_type);
    if (!check.passed()) dialogs.show_error("Error", check.error_text, "");
    return check;
}

// The question with the lines as a paragraph of their own after its first one.
std::string with_lines(std::string_view question, const std::string& lines) {
    const std::size_t first_end = question.find("\n\n");
    return std::string(question.substr(0, first_end)) + "\n\n" + lines + std::string(question.substr(first_end));
}

// The question with a paragraph before its last line, when there is one.
std::string with_paragraph_before_last(std::string_view question, const std::string& paragraph) {
    if (paragraph.empty()) return std::string(question);
    const std::size_t last = question.rfind("\n\n");
    return std::string(question.substr(0, last)) + "\n\n" + paragraph + std::string(question.substr(last));
}

// The backup type the set's manifest names; nothing when it holds no manifest that can be read.
std::optional<std::string> backup_type_of(const Path& set) {
    if (!is_backup_set(set)) return std::nullopt;
    try {
        return read_manifest(set).backup_type.value;
    } catch (const ManifestError&) {
        return std::nullopt;
    }
}

// Whether a listed set is of the backup type: a profile set of either scope, or a Chrome one.
bool is_of_type(const ListedSet& set, std::string_view backup_type) {
    if (backup_type == CHROME_BACKUP_TYPE) return set.kind == SetKind::chrome;
    return set.kind == SetKind::current_profile || set.kind == SetKind::all_profiles;
}

// How many of the newer files the question names: enough to recognise them; the final
// dialog lists every one the restore met.
constexpr std::size_t NEWER_FILES_NAMED = 5;

// Asks once, when the restore would meet files written on this PC since the backup, whether
// it keeps them (picked at the start) or replaces them with the backup's versions. Gives
// whether to replace them; nothing when the user declined, and the restore does not start.
std::optional<bool> ask_replace_newer(const NewerFiles& newer, Dialogs& dialogs) {
    if (newer.paths.empty()) return false;
    const bool one = newer.count() == 1 && !newer.stopped;
    std::string text = newer.stopped ? "At least " + files_text(newer.count()) : files_text(newer.count());
    text.append(one ? " on this PC is newer than the backup's version:"
                    : " on this PC are newer than the backup's versions:");
    const std::size_t named = std::min(newer.count(), NEWER_FILES_NAMED);
    for (std::size_t i = 0; i < named; ++i) text.append("\n").append(path_text(newer.paths[i]));
    if (newer.count() > named) {
        text.append("\n...and ").append(newer.stopped ? "at least " : "").append(count_text(newer.count() - named));
        text.append(" more");
    }
    text.append(one ? "\n\nIt was" : "\n\nThey were").append(" changed here after the backup was made.\n\nContinue?");
    // Keeping them is picked: replacing loses what was written since. As with the restore
    // question, Return answers No.
    const auto chosen = dialogs.ask_yes_no_choosing(
        "Newer Files on This PC", text,
        {one ? "Keep the newer file on this PC" : "Keep the newer files on this PC",
         one ? "Replace it with the backup's version" : "Replace them with the backup's versions"},
        0, DefaultAnswer::no);
    if (!chosen) return std::nullopt;
    return *chosen == 1;
}

}  // namespace

std::optional<Path> MainWindow::restore_set(std::string_view backup_type) {
    // The restore source is the newest set of any kind unless one was chosen: after a profile
    // and a Chrome backup it is the Chrome one, which Restore Profile has no use for.
    if (current_restore_path_ && backup_type_of(*current_restore_path_) == backup_type) return current_restore_path_;
    const Path root = absolute_backup_root();
    // Elevated, only a set of this account or the administrators is a default (ListedSet::vouched).
    const bool elevated = runs_elevated();
    for (const ListedSet& set : list_backup_sets(root)) {
        if (set.state == SetState::complete && is_of_type(set, backup_type) && (set.vouched || !elevated)) {
            return set.folder;
        }
    }
    const char* kind = backup_type == CHROME_BACKUP_TYPE ? "Chrome" : "profile";
    dialogs_.show_error("Error",
                        std::string("No complete ") + kind + " backup was found in " + path_text(root) +
                            ".\n\nChoose one with Select Backup or Backups...",
                        "");
    return std::nullopt;
}

void MainWindow::launch(JobKind kind, std::function<void(JobEvents&, const CancelFlag*)> job_body) {
    is_busy_ = true;
    job_kind_ = kind;
    job_button_ = pressed_button_;
    // The worker keeps its own share: it may outlive the window.
    job_cancel_ = std::make_shared<CancelFlag>();
    // The job can be stopped from its start, before its first post arrives. A verification
    // writes nothing and runs to its end.
    cancel_button_->setEnabled(kind != JobKind::verify);
    auto events = std::make_shared<WindowEvents>(*this, job_listener_);
    launch_worker([events, cancel = job_cancel_, job_body = std::move(job_body)] { job_body(*events, cancel.get()); });
}

void MainWindow::start_backup_profile() {
    if (is_busy_) return;
    const ItemChoice items = chosen_items();
    if (items.is_nothing()) {
        dialogs_.show_error("Nothing to Back Up",
                            "No folder is ticked in the \"Included\" box. Tick the folders to back up, then start "
                            "Backup Profile again.",
                            "");
        return;
    }
    // Created and written to before any question: the folder is there even when the user
    // declines, and one that takes no files fails before the user is asked to go on.
    const Path backup_root = absolute_backup_root();
    ensure_writable_folder(backup_root);
    const ProfileScope scope = profile_scope();
    if (scope == ProfileScope::all && !environment_.is_admin() &&
        !dialogs_.ask_yes_no("Administrator Recommended",
                             "Every Profile on This Machine is selected, but the app is not running as "
                             "Administrator.\n\nSome profiles or files may be skipped due to permissions.\n\n"
                             "Do you want to continue anyway?")) {
        return;
    }
    const char* question = scope == ProfileScope::all
                               ? "This will back up every user profile on this machine.\n\nChrome is not "
                                 "included here.\nPause OneDrive sync first.\nSome files may be skipped due to "
                                 "permissions.\n\nContinue?"
                               : "This will back up only the currently logged-in user's profile folders "
                                 "and loose files.\n\nChrome is not included here.\nPause OneDrive sync first.\n\n"
                                 "Continue?";
    const Path& users_root = environment_.users_root;
    const std::vector<Path> profiles = profiles_backed_up(scope, current_user_profile_, users_root);
    std::string notes = left_out_of_backup(backup_root, profiles);
    if (const std::string left_out = left_out_by_choice_line(items); !left_out.empty()) {
        notes = notes.empty() ? left_out : left_out + "\n\n" + notes;
    }
    const std::string warning =
        environment_.location_warning ? environment_.location_warning(backup_root, profiles) : std::string();
    for (const std::string& said : {warning, temporary_warning(false)}) {
        if (said.empty()) continue;
        if (!notes.empty()) notes.append("\n\n");
        notes.append(said);
    }
    // How much it copies and whether that fits: when it does not, No is the default answer.
    bool fits = true;
    if (environment_.backup_room) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const BackupRoom room = environment_.backup_room(profiles, users_root, items, backup_root, link_unchanged());
        QApplication::restoreOverrideCursor();
        notes = backup_room_lines(room) + (notes.empty() ? "" : "\n\n" + notes);
        fits = room.fits();
    }
    const DefaultAnswer answer = fits ? DefaultAnswer::yes : DefaultAnswer::no;
    const std::string text = with_paragraph_before_last(question, notes);
    // Where encrypted files cannot stay encrypted, the user says what becomes of them.
    const bool encryption_lost = environment_.encryption_lost && environment_.encryption_lost(backup_root, profiles);
    const std::vector<std::string> choices = encryption_lost ? ENCRYPTED_FILE_CHOICES : std::vector<std::string>{};
    // Files held open are read from a shadow copy as the backup meets them, where one can be
    // made (elevated); offered there, ticked, every file is, all as they were at one moment.
    const bool offer_snapshot = environment_.snapshots && environment_.is_admin();
    const std::vector<std::string> ticks = offer_snapshot ? std::vector<std::string>{COPY_FILES_IN_USE}
                                                          : std::vector<std::string>{};
    const auto chosen = dialogs_.ask_yes_no_ticking("Start Profile Backup", text, choices, 0, ticks,
                                                    std::vector<bool>(ticks.size(), false), answer);
    if (!chosen) return;
    ProfileBackupRequest request{.backup_root = absolute_backup_root(),
                                 .scope = scope,
                                 .current_user_profile = current_user_profile_,
                                 .users_root = users_root,
                                 .decrypt = encryption_lost && chosen->picked == 1,
                                 .link_unchanged = link_unchanged(),
                                 .items = items};
    request.snapshots = environment_.snapshots.get();
    request.every_file_from_snapshot = offer_snapshot && chosen->ticked.at(0);
    // The provider lives as long as the job that reads through it.
    launch(JobKind::backup, [request, provider = environment_.snapshots](JobEvents& events, const CancelFlag* cancel) {
        run_backup_profile(request, events, cancel);
    });
}

void MainWindow::start_restore_profile() {
    if (is_busy_) return;
    const std::optional<Path> set = restore_set(PROFILE_BACKUP_TYPE);
    if (!set) return;
    const RestoreCheck check = checked_restore_source(set, PROFILE_BACKUP_TYPE, dialogs_);
    if (!check.passed()) return;
    const char* question = check.scope == ProfileScope::all
                               ? "This backup contains every profile that was backed up.\n\nRestore will copy "
                                 "files back to those original profile paths.\nFiles of the same name are replaced, but not those changed here since the backup.\n\n"
                                 "Continue?"
                               : "This will restore the profile folders and loose files of this backup.\n\nChrome "
                                 "is not included here.\nFiles of the same name are replaced, but not those changed here since the backup.\n\nContinue?";
    const Path& users_root = environment_.users_root;
    // Said whatever the target: the logged-in profile is one, and on a PC where it is
    // temporary the recorded one is not what the person uses either.
    const std::string temporary = temporary_warning(true);
    // The folders and loose files the set holds, each to tick; all are ticked at the start.
    const std::vector<RestoreItem> items = restore_items(*set);
    const std::vector<std::string> labels = restore_item_labels(items);
    std::vector<bool> ticked(items.size(), true);
    RestoreTarget target = RestoreTarget::recorded;
    if (may_restore_onto_current_profile(check.scope, check.profiles.size()) && is_restored(check.profiles.front()) &&
        !is_logged_in_profile(check.profiles.front().path, current_user_profile_)) {
        // Someone moving to a new machine, or to another account, restores into the profile
        // they use now. The recorded one is picked at the start while it exists here: on a new
        // PC it would be a profile folder no account uses.
        const std::string& recorded = check.profiles.front().path;
        const bool recorded_here = path_exists(path_from_text(recorded));
        const bool recorded_written = is_written(recorded, current_user_profile_, users_root);
        std::string lines = backup_line(*set, check.created) + "\nRestore to: the profile chosen below.";
        if (const std::string note = not_copied_note(check.not_copied); !note.empty()) lines += "\n\n" + note;
        if (!temporary.empty()) lines += "\n\n" + temporary;
        const auto chosen = dialogs_.ask_yes_no_ticking(
            "Start Profile Restore", with_lines(question, lines),
            {"The profile recorded in the backup: " + target_with_places(recorded, users_root) +
                 (!recorded_here      ? " (does not exist on this PC)"
                  : !recorded_written ? " (not a profile folder of this PC: nothing would be restored)"
                                      : ""),
             "The logged-in profile: " + target_with_places(path_text(current_user_profile_), users_root)},
            recorded_here && recorded_written ? 0 : 1, labels, DefaultAnswer::no);
        if (!chosen) return;
        if (chosen->picked == 1) target = RestoreTarget::current;
        ticked = chosen->ticked;
    } else {
        std::string lines =
            restore_lines(*set, check.created,
                          profile_target_lines(check.profiles, current_user_profile_, users_root), check.not_copied);
        if (!temporary.empty()) lines += "\n\n" + temporary;
        const auto chosen =
            dialogs_.ask_yes_no_ticking("Start Profile Restore", with_lines(question, lines), {}, 0, labels,
                                        DefaultAnswer::no);
        if (!chosen) return;
        ticked = chosen->ticked;
    }
    if (nothing_ticked(items, ticked)) {
        dialogs_.show_error("Nothing to Restore", NOTHING_TICKED, "");
        return;
    }
    ProfileRestoreRequest request{*set, current_user_profile_, target, users_root};
    apply_ticked_items(items, ticked, request);
    const std::optional<bool> replace_newer = ask_replace_newer(find_newer_files(request), dialogs_);
    if (!replace_newer) return;
    request.replace_newer = *replace_newer;
    launch(JobKind::restore, [request = std::move(request)](JobEvents& events, const CancelFlag* cancel) {
        run_restore_profile(request, events, cancel);
    });
}

void MainWindow::start_backup_chrome_only() {
    if (is_busy_) return;
    ensure_writable_folder(absolute_backup_root());
    // Nobody is asked to go on into a backup that cannot find what it copies.
    require_chrome_user_data(chrome_user_data_folder(current_user_profile_));
    // The password warning comes now, while the old PC is still there to act on it.
    if (!dialogs_.ask_yes_no("Start Chrome Backup",
                             std::string("This will back up Chrome data only for the currently logged-in user.\n\n"
                                         "Common Chrome cache/temp/lock files will be skipped.\nClose Chrome first.\n\n") +
                                 CHROME_SECRETS_AT_BACKUP + "\n\nContinue?")) {
        return;
    }
    launch(JobKind::backup,
           [request = ChromeBackupRequest{absolute_backup_root(), current_user_profile_, link_unchanged()}](
               JobEvents& events, const CancelFlag* cancel) { run_backup_chrome_only(request, events, cancel); });
}

void MainWindow::start_restore_chrome_only() {
    if (is_busy_) return;
    const std::optional<Path> set = restore_set(CHROME_BACKUP_TYPE);
    if (!set) return;
    const RestoreCheck check = checked_restore_source(set, CHROME_BACKUP_TYPE, dialogs_);
    if (!check.passed()) return;
    if (environment_.chrome_running && environment_.chrome_running()) {
        dialogs_.show_error("Chrome Is Running", CHROME_RUNNING_TEXT, "");
        return;
    }
    std::string lines =
        restore_lines(*set, check.created, {path_text(current_user_profile_ / path_from_text(CHROME_RELATIVE_PATH))},
                      check.not_copied);
    if (const std::string temporary = temporary_warning(true); !temporary.empty()) {
        lines += "\n\n" + temporary;
    }
    const std::string question = with_paragraph_before_last(
        "This will restore Chrome data only for the currently logged-in user.\n\n"
        "Chrome files of the same name are replaced, but not those changed here since the backup.\nClose Chrome first.\n\n"
        "Continue?",
        chrome_moved_note(check.chrome_profile, current_user_profile_));
    if (!dialogs_.ask_yes_no("Start Chrome Restore", with_lines(question, lines), DefaultAnswer::no)) return;
    ChromeRestoreRequest request{*set, current_user_profile_};
    const std::optional<bool> replace_newer = ask_replace_newer(find_newer_files(request), dialogs_);
    if (!replace_newer) return;
    request.replace_newer = *replace_newer;
    launch(JobKind::restore, [request = std::move(request)](JobEvents& events, const CancelFlag* cancel) {
        run_restore_chrome_only(request, events, cancel);
    });
}

void MainWindow::start_verify_backup() { start_verify(current_restore_path_); }

void MainWindow::start_verify(const std::optional<Path>& set) {
    if (is_busy_) return;
    if (const std::string error = selected_set_error(set); !error.empty()) {
        dialogs_.show_error("Error", error, "");
        return;
    }
    // It only reads, so there is nothing to confirm.
    launch(JobKind::verify,
           [request = VerifyRequest{*set, current_user_profile_, environment_.users_root}](JobEvents& events,
                                                                                           const CancelFlag*) {
               Comparison result;
               run_verify_backup(request, events, result);
           });
}

void MainWindow::offer_to_copy_held_files(std::uint64_t count) {
    if (!environment_.start_elevated) return;
    const std::string files = count == 1 ? "1 file in use by another program was" :
                                           std::to_string(count) + " files in use by another program were";
    if (!dialogs_.ask_yes_no("Run as Administrator and Copy Them?",
                             files + " not copied.\n\nRun Vellmorn as administrator to copy them from a shadow copy "
                                     "of the drive? It makes another backup, linked to this one: only what changed "
                                     "is copied. Its progress shows in a window of its own.")) {
        return;
    }
    std::vector<std::string> arguments{"--backup-profile", "--location", path_text(absolute_backup_root())};
    if (profile_scope() == ProfileScope::all) arguments.emplace_back("--every-profile");
    if (const ItemChoice items = chosen_items(); !items.is_everything()) {
        arguments.insert(arguments.end(), {"--folders", item_choice_text(items)});
    }
    run_control("Run as Administrator", [&] { environment_.start_elevated(arguments); });
}

}  // namespace vellmorn
