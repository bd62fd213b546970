// The "Included" box's choice of what a profile backup takes: a box for each of the six
// folders and one for the loose files, each with the size it would back up once a worker
// has counted it.

#include "app/main_window.h"

#include "app/qt_text.h"
#include "app/window_texts.h"
#include "app/worker_launch.h"
#include "backupset/manifest.h"
#include "copy/count.h"
#include "env/known_folders.h"
#include "env/profile_folders.h"
#include "jobs/folder_copies.h"
#include "jobs/job_questions.h"
#include "jobs/profile_content.h"
#include "jobs/progress_text.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>

namespace vellmorn {

ItemChoice MainWindow::chosen_items() const {
    ItemChoice items{.folders = {}, .loose_files = item_boxes_.back()->isChecked()};
    for (std::size_t i = 0; i < PROFILE_FOLDERS.size(); ++i) {
        if (item_boxes_[i]->isChecked()) items.folders.emplace_back(PROFILE_FOLDERS[i]);
    }
    return items;
}

void MainWindow::set_chosen_items(const ItemChoice& items) {
    for (std::size_t i = 0; i < PROFILE_FOLDERS.size(); ++i) {
        item_boxes_[i]->setChecked(items.takes(PROFILE_FOLDERS[i]));
    }
    item_boxes_.back()->setChecked(items.loose_files);
}

void MainWindow::count_item_sizes() {
    if (item_count_cancel_) item_count_cancel_->request();
    item_count_cancel_ = std::make_shared<CancelFlag>();
    for (std::size_t i = 0; i < item_boxes_.size(); ++i) item_boxes_[i]->setText(QString::fromUtf8(ITEM_LABELS[i]));
    const std::vector<Path> profiles =
        profiles_backed_up(profile_scope(), current_user_profile_, environment_.users_root);
    item_counts_running_->fetch_add(1);
    launch_worker([profiles, users_root = environment_.users_root, cancel = item_count_cancel_,
                   running = item_counts_running_, window = QPointer<MainWindow>(this)] {
        // Said however the count ends: the window waits for it as it closes.
        struct Ended {
            std::atomic<int>& running;
            ~Ended() { running.fetch_sub(1); }
        } ended{*running};
        std::array<std::uint64_t, 7> bytes{};
        try {
            for (const Path& profile : profiles) {
                const KnownFolders known = find_known_folders(profile);
                for (std::size_t i = 0; i < PROFILE_FOLDERS.size(); ++i) {
                    const ItemChoice one{.folders = {std::string(PROFILE_FOLDERS[i])}, .loose_files = false};
                    bytes[i] += count_profile_content_files(known, users_root, one, {}, cancel.get()).bytes;
                }
                bytes.back() +=
                    count_profile_content_files(known, users_root, {.folders = {}, .loose_files = true}, {}, cancel.get())
                        .bytes;
            }
        } catch (const std::exception&) {
            // Stopped, or a profile that cannot be read: the boxes keep their plain names.
            return;
        }
        // Posted to the application object, which outlives the window; the window is looked
        // for on the UI thread, where it is destroyed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window, cancel, bytes] {
                if (window && !cancel->requested()) window->show_item_sizes(bytes);
            },
            Qt::QueuedConnection);
    });
}

void MainWindow::show_item_sizes(const std::array<std::uint64_t, 7>& bytes) {
    for (std::size_t i = 0; i < item_boxes_.size(); ++i) {
        item_boxes_[i]->setText(QString::fromUtf8(ITEM_LABELS[i]) + to_qstring(" (" + size_text(bytes[i]) + ")"));
    }
    // The rows of boxes widen with their texts now, not at some later turn of the event loop.
    included_area_->widget()->layout()->activate();
}

}  // namespace vellmorn
