#pragma once
// The "Backups..." dialog: every set in the backup location, newest first, with what it
// holds and what deleting it would free; its buttons act on the selected rows through the
// window. The files and sizes are counted on a worker while the rows already show.

#include "backupset/set_listing.h"
#include "backupset/set_space.h"
#include "env/copy_control.h"

#include <QDialog>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vellmorn {

class MainWindow;

// A set as the dialog shows it: what the listing found, and once counted, its files and
// sizes or why they could not be counted.
struct ShownSet {
    ListedSet set;
    std::optional<SetSpace> space = std::nullopt;
    std::string count_error = {};

    bool counted() const { return space.has_value() || !count_error.empty(); }
};

class BackupsDialog : public QDialog {
    Q_OBJECT

public:
    // Shows sets (list_backup_sets of backup_root) and starts counting them.
    BackupsDialog(MainWindow& window, const Path& backup_root, std::vector<ListedSet> sets, QWidget* parent);
    // Stops the counting: a late result finds no dialog.
    ~BackupsDialog() override;

    // Whether every set has been counted.
    bool counting_done() const;

    QTableWidget* table() const { return table_; }
    // What the dialog says of the one set selected; empty for none or several.
    QString details_text() const;
    QSpinBox* keep_count() const { return keep_count_; }

private:
    // The selected rows' sets, newest first.
    std::vector<ShownSet> selected() const;
    void add_rows();
    void add_buttons(MainWindow& window);
    void start_counting();
    void show_count(std::size_t row, std::optional<SetSpace> space, std::string error);
    // Enables what the selection allows: a whole set for Use for Restore and Verify, one
    // row for Check Backup and Open Folder, any rows for Delete.
    void update_buttons();

    Path backup_root_;
    std::vector<ShownSet> shown_;
    std::shared_ptr<CancelFlag> counting_cancel_ = std::make_shared<CancelFlag>();
    QTableWidget* table_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    QSpinBox* keep_count_ = nullptr;
    QPushButton* use_button_ = nullptr;
    QPushButton* verify_button_ = nullptr;
    QPushButton* check_button_ = nullptr;
    QPushButton* open_button_ = nullptr;
    QPushButton* into_folder_button_ = nullptr;
    QPushButton* part_button_ = nullptr;
    QPushButton* delete_button_ = nullptr;
};

}  // namespace vellmorn
