/*
 * Lists the backup sets of one location, offers actions on the selected ones, and fills in file
 * counts and sizes while the dialog is already in use. The constructor builds the rows, buttons
 * and details box, then starts one worker that measures the sets in row order and posts each
 * result to the UI thread, where show_count stores and displays it. A row number indexes both the
 * table and shown_, so the two must keep the same order. Selection changes lead to update_buttons,
 * whose enabling rules the button actions rely on.
 */
#include "app/backups_dialog.h"

#include "app/alt_keys.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/worker_launch.h"
#include "backupset/set_pruning.h"
#include "env/environment.h"
#include "env/fs_queries.h"
#include "jobs/backup_log.h"
#include "jobs/progress_text.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <set>

namespace vellmorn {

namespace {

// The order must match the header labels in the constructor. COLUMNS comes last and so equals the
// number of columns, 7.
enum Column { TIME, KIND, PROFILES, FILES, SIZE, FREES, STATE, COLUMNS };

constexpr const char* COUNTING = "Counting\u2026";

// How many sets "Keep newest" keeps of each kind at the start.
constexpr int KEEP_AT_START = 3;

// The flags leave out editing. The item has no owner until setItem hands it to the table.
QTableWidgetItem* cell(const std::string& text, bool number = false) {
    auto* item = new QTableWidgetItem(to_qstring(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// {"home", "work"} gives "home, work"; an empty list gives an empty text.
std::string joined_names(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text.append(text.empty() ? "" : ", ").append(name);
    return text;
}

}  // namespace

// The order of steps matters: update_buttons uses the table, the buttons and details_, so it is
// connected and first called only when all of them exist. Selecting the first row comes after the
// connection, so that it fills the details box and enables the buttons.
BackupsDialog::BackupsDialog(MainWindow& window, const Path& backup_root, std::vector<ListedSet> sets, QWidget* parent)
    : QDialog(parent), backup_root_(backup_root) {
    setWindowTitle(QStringLiteral("Backups"));
    shown_.reserve(sets.size());
    // Only the set is given here; its space and error stay at their defaults until show_count
    // fills them.
    for (ListedSet& set : sets) shown_.push_back({std::move(set)});

    auto* rows = new QVBoxLayout(this);
    rows->addWidget(new QLabel(to_qstring("Backups in " + path_text(backup_root) + ", newest first:")));
    table_ = new QTableWidget(static_cast<int>(shown_.size()), COLUMNS);
    table_->setHorizontalHeaderLabels({"Date and time", "Kind", "Profiles", "Files", "Size", "Frees", "State"});
    table_->horizontalHeaderItem(FREES)->setToolTip(
        QStringLiteral("The space deleting the backup would free: its files that no other backup shares"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // The keyboard moves between rows; Tab goes on to the buttons.
    table_->setTabKeyNavigation(false);
    add_rows();
    table_->resizeColumnsToContents();
    rows->addWidget(table_, 1);
    // Read only, but reachable by Tab and selectable: a person may copy a path from it.
    details_ = new QPlainTextEdit;
    details_->setReadOnly(true);
    details_->setTabChangesFocus(true);
    details_->setAccessibleName(QStringLiteral("The selected backup"));
    // Room for five lines of text plus the frame and 8 pixels: with a line spacing of 16 and a
    // frame of 1, 80 + 2 + 8 = 90.
    details_->setMaximumHeight(details_->fontMetrics().lineSpacing() * 5 + 2 * details_->frameWidth() + 8);
    rows->addWidget(details_);
    add_buttons(window);
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { update_buttons(); });
    update_buttons();

    // Wide enough for every column, as far as the screen allows.
    const QRect room = (parent != nullptr ? parent->screen() : QApplication::primaryScreen())->availableGeometry();
    const int columns = table_->horizontalHeader()->length() + 2 * table_->frameWidth() +
                        table_->verticalScrollBar()->sizeHint().width();
    const QMargins margins = rows->contentsMargins();
    // At least 720 wide: columns of 650 with margins of 11 on each side need 672 and get 720,
    // while columns of 900 get 922. The screen's free area caps both width and height.
    resize(QSize(std::max(columns + margins.left() + margins.right(), 720), 460).boundedTo(room.size()));
    // The keyboard starts in the list, on the newest set.
    if (!shown_.empty()) table_->selectRow(0);
    table_->setFocus(Qt::OtherFocusReason);
    start_counting();
}

// Asks the worker to stop but does not wait for it. The worker holds its own copy of the cancel
// pointer and finds the dialog through a QPointer, so it may finish after the dialog is gone.
BackupsDialog::~BackupsDialog() { counting_cancel_->request(); }

void BackupsDialog::add_rows() {
    for (std::size_t row = 0; row < shown_.size(); ++row) {
        const ListedSet& set = shown_[row].set;
        const int r = static_cast<int>(row);
        table_->setItem(r, TIME, cell(set.time));
        table_->setItem(r, KIND, cell(std::string(kind_text(set.kind))));
        table_->setItem(r, PROFILES, cell(joined_names(set.profiles)));
        for (const int column : {FILES, SIZE, FREES}) table_->setItem(r, column, cell(COUNTING, true));
        table_->setItem(r, STATE, cell(state_text(set)));
        // The folder, which the date and kind name for every set the program made, on every cell.
        for (int column = 0; column < COLUMNS; ++column) {
            // item() gives null for a cell never set, so this loop runs after all seven cells of
            // the row are filled. show_count depends on the same cells.
            table_->item(r, column)->setToolTip(to_qstring(path_text(set.folder)));
        }
    }
}

// Needs the dialog's vertical layout to be in place, since both button rows are added to it. The
// actions keep a reference to window, which must therefore outlive the buttons.
void BackupsDialog::add_buttons(MainWindow& window) {
    const auto make = [&](const char* label, std::function<void()> action) {
        auto* button = new QPushButton(QString::fromUtf8(label));
        // Push buttons in a QDialog are auto-default, so without this Enter in the list could
        // press one of them.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [&window, button, action = std::move(action)] {
            // The label is read at the click, not when the button is made, so the keep button
            // passes its current number, such as "Keep newest 5...".
            window.run_control(from_qstring(button->text().remove(QLatin1Char('&'))), action);
        });
        return button;
    };
    // front() needs a selected set. update_buttons enables this button and the other single-set
    // ones only when exactly one row is selected.
    use_button_ =
        make("&Use for Restore", [this, &window] { window.use_backup_for_restore(selected().front().set.folder); });
    verify_button_ = make("&Verify", [this, &window] { window.verify_backup_set(selected().front().set.folder); });
    // Close takes Alt+C on some desktops; B is no other button's here.
    check_button_ = make("Check &Backup", [this, &window] { window.check_backup_set(selected().front().set.folder); });
    open_button_ = make("&Open Folder", [this] { open_folder(selected().front().set.folder); });
    into_folder_button_ = make("Restore to &another folder...",
                               [this, &window] { window.restore_set_into_folder(selected().front().set.folder); });
    part_button_ = make("Restore a &file or folder...",
                        [this, &window] { window.restore_part_of_set(selected().front().set.folder); });
    delete_button_ = make("&Delete...", [this, &window] { window.delete_backups(selected()); });
    keep_count_ = new QSpinBox;
    // The lower limit of 1 means that a request to keep no backups cannot be made here.
    keep_count_->setRange(1, 999);
    keep_count_->setValue(KEEP_AT_START);
    keep_count_->setAccessibleName(QStringLiteral("Backups to keep of each kind"));
    QPushButton* keep_button = make("", [this, &window] {
        std::vector<ListedSet> listed;
        // Copied in row order, so the indexes that sets_beyond_newest returns for listed also fit
        // shown_.
        for (const ShownSet& shown : shown_) listed.push_back(shown.set);
        std::vector<ShownSet> older;
        const auto keep = static_cast<std::size_t>(keep_count_->value());
        for (const std::size_t index : sets_beyond_newest(listed, keep)) older.push_back(shown_[index]);
        window.keep_newest_backups(keep, older);
    });
    const auto name_keep_button = [keep_button](int keep) {
        // Each change of the number replaces the whole label, so the "&" is written again to keep
        // Alt+K.
        keep_button->setText(QStringLiteral("&Keep newest %1...").arg(keep));
    };
    // The button was made with an empty label. Naming it before give_alt_keys runs reserves K,
    // which the other buttons then leave alone.
    name_keep_button(KEEP_AT_START);
    connect(keep_count_, &QSpinBox::valueChanged, this, name_keep_button);

    auto* actions = new QHBoxLayout;
    for (QPushButton* button : {use_button_, verify_button_, check_button_, open_button_, delete_button_}) {
        actions->addWidget(button);
    }
    // The restores of a part of a profile set, in a row of their own.
    auto* restores = new QHBoxLayout;
    restores->addWidget(into_folder_button_);
    restores->addWidget(part_button_);
    restores->addStretch(1);
    // The log the backups keep in the location: what each run said, read at leisure.
    const Path log = backup_root_ / path_from_text(BACKUP_LOG_NAME);
    QPushButton* log_button = make("Open &Log", [log] { open_folder(log); });
    // Decided once, when the dialog is built; a log created later does not enable the button.
    log_button->setEnabled(is_file(log));
    restores->addWidget(log_button);
    static_cast<QVBoxLayout*>(layout())->addLayout(restores);
    actions->addStretch(1);
    actions->addWidget(keep_count_);
    actions->addWidget(keep_button);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    actions->addWidget(close);
    // The buttons were made without a parent. Adding their layouts to the dialog's makes them its
    // children, which is how give_alt_keys finds them.
    static_cast<QVBoxLayout*>(layout())->addLayout(actions);
    // Close too, where the system's label gives it no key.
    give_alt_keys(*this);
}

// selectedRows follows the order of selection, so the std::set sorts the rows back into list
// order: rows clicked as 4, 1, 2 come out as 1, 2, 4. The result holds copies, each with the space
// measured up to now.
std::vector<ShownSet> BackupsDialog::selected() const {
    std::set<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.insert(index.row());
    std::vector<ShownSet> sets;
    for (const int row : rows) sets.push_back(shown_[static_cast<std::size_t>(row)]);
    return sets;
}

// True at once for an empty list, as there is nothing to wait for.
bool BackupsDialog::counting_done() const {
    return std::all_of(shown_.begin(), shown_.end(), [](const ShownSet& shown) { return shown.counted(); });
}

void BackupsDialog::update_buttons() {
    const std::vector<ShownSet> sets = selected();
    const bool one = sets.size() == 1;
    // Restoring and verifying need a complete set, so one in another state can only be checked,
    // opened or deleted.
    const bool whole = one && sets.front().set.state == SetState::complete;
    use_button_->setEnabled(whole);
    verify_button_->setEnabled(whole);
    // A damaged or incomplete set is the one most worth checking.
    check_button_->setEnabled(one);
    open_button_->setEnabled(one);
    // The two partial restores apply to profile sets, so a chrome set leaves them disabled even
    // when complete.
    const bool profile_set = whole && sets.front().set.kind != SetKind::chrome;
    into_folder_button_->setEnabled(profile_set);
    part_button_->setEnabled(profile_set);
    delete_button_->setEnabled(!sets.empty());
    // With no row or several rows selected the box is emptied, so it does not go on describing an
    // earlier selection.
    details_->setPlainText(one ? to_qstring(set_details_text(sets.front().set)) : QString());
}

QString BackupsDialog::details_text() const { return details_->toPlainText(); }

// The folders are copied out first, so the worker never touches shown_, which belongs to the UI
// thread.
void BackupsDialog::start_counting() {
    std::vector<Path> folders;
    for (const ShownSet& shown : shown_) folders.push_back(shown.set.folder);
    launch_worker([folders = std::move(folders), cancel = counting_cancel_, dialog = QPointer<BackupsDialog>(this)] {
        // Cancelling is checked between sets here and passed into measure_set as well, so that a
        // long count can be cut short.
        for (std::size_t row = 0; row < folders.size() && !cancel->requested(); ++row) {
            std::optional<SetSpace> space;
            std::string error;
            try {
                space = measure_set(folders[row], cancel.get());
            } catch (const CopyCancelled&) {
                // A cancelled count posts nothing, and the remaining rows are left uncounted.
                return;
            } catch (const std::exception& failure) {
                // A failure concerns this row only: its text is posted in place of a size, and the
                // loop goes on to the next set.
                error = failure.what();
            }
            // Posted to the application object, which outlives the dialog; the dialog is
            // looked for on the UI thread, where it is destroyed.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [dialog, row, space, error] {
                    // The QPointer turns null when the dialog is destroyed, so a result still
                    // queued at that time is dropped.
                    if (dialog) dialog->show_count(row, space, error);
                },
                Qt::QueuedConnection);
        }
    });
}

// Runs on the UI thread, once for each posted row. An empty space means that the count failed and
// error says why.
void BackupsDialog::show_count(std::size_t row, std::optional<SetSpace> space, std::string error) {
    ShownSet& shown = shown_[row];
    shown.space = space;
    shown.count_error = std::move(error);
    const int r = static_cast<int>(row);
    if (space) {
        table_->item(r, FILES)->setText(to_qstring(count_text(space->files)));
        table_->item(r, SIZE)->setText(to_qstring(size_text(space->bytes)));
        table_->item(r, FREES)->setText(to_qstring(size_text(space->bytes_only_here)));
        return;
    }
    for (const int column : {FILES, SIZE, FREES}) {
        table_->item(r, column)->setText(QStringLiteral("?"));
        // Replaces the folder path in these three cells' tooltips; the other cells of the row keep
        // it.
        table_->item(r, column)->setToolTip(to_qstring(shown.count_error));
    }
}

}  // namespace vellmorn
