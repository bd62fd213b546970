// vellmorn-backups-bench: how long "Backups..." keeps the window's thread, and how
// responsive the window stays while its worker counts the sets.
//
//   vellmorn-backups-bench --root DIR
//
// Builds the real window (offscreen unless QT_QPA_PLATFORM says otherwise) with DIR as the
// backup location, opens "Backups..." and measures how long the UI thread spent listing
// the sets and showing their rows, then, while the worker counts every set's files and
// sizes, how late a 5 ms timer fires on the UI thread, until the last count is in. Prints
// one line.

#include "answering_dialogs.h"
#include "loop_delay_probe.h"

#include "app/backups_dialog.h"
#include "app/main_window.h"
#include "env/path.h"
#include "env/text.h"

#include <QApplication>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace vellmorn {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr std::chrono::milliseconds SETTLE_TIME{500};
constexpr std::chrono::milliseconds COUNT_CHECK{20};

int run(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3 || std::string(argv[1]) != "--root") {
        std::fputs("usage: vellmorn-backups-bench --root DIR\n", stderr);
        return 2;
    }
    const Path root = path_from_text(bytes_to_text(argv[2]));
    AnsweringDialogs dialogs;
    QWidget window_root;
    MainWindow window(window_root, dialogs,
                      {.current_user_profile = [root] { return root; },
                       .default_backup_location = [root] { return root; },
                       .is_admin = [] { return false; }});
    window_root.show();

    LoopDelayProbe probe;
    Milliseconds shown_in{};
    Clock::time_point opened_at;
    Clock::time_point counted_at;
    int sets = 0;
    QTimer count_check;
    QObject::connect(&count_check, &QTimer::timeout, [&] {
        BackupsDialog* dialog = window.backups_dialog();
        if (dialog == nullptr || !dialog->counting_done()) return;
        counted_at = Clock::now();
        probe.stop();
        // Quitting closes the dialog.
        sets = dialog->table()->rowCount();
        app.quit();
    });
    QTimer::singleShot(SETTLE_TIME, [&] {
        opened_at = Clock::now();
        window.show_backups();
        shown_in = Clock::now() - opened_at;
        if (window.backups_dialog() == nullptr) {
            app.exit(1);
            return;
        }
        probe.start();
        count_check.start(COUNT_CHECK);
    });
    if (app.exec() != 0) return 1;
    // No dialog is expected: one that showed says what went wrong.
    if (const auto& shown = dialogs.final_dialog()) {
        std::fprintf(stderr, "vellmorn-backups-bench: %s: %s\n", shown->title.c_str(), shown->text.c_str());
        return 1;
    }

    std::printf(
        "%d sets: rows shown after %.1f ms on the UI thread; every count in after %.2f s; event-loop delay "
        "meanwhile %s\n",
        sets, shown_in.count(), Milliseconds(counted_at - opened_at).count() / 1000, delay_summary(probe).c_str());
    return 0;
}

}  // namespace
}  // namespace vellmorn

int main(int argc, char** argv) {
    // Offscreen by default: the benchmark needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return vellmorn::run(argc, argv);
}
