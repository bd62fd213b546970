// vellmorn-window-bench: how responsive the window stays during a profile backup.
//
//   vellmorn-window-bench --profile DIR --root DIR
//
// Builds the real window (offscreen unless QT_QPA_PLATFORM says otherwise) with DIR as
// the logged-in user's profile and the backup location, clicks "Backup Profile", answers
// Yes, and while the job runs measures how late a 5 ms timer fires on the UI thread. At
// the end it prints one line: the job's duration, the worst, 99th-percentile and median
// timer delay, and how long after the worker's end the final dialog and the idle state
// (buttons enabled again) came, and the process's peak memory. Exit status 1 when the
// job failed. The worker posts its dialog and returns a moment later, so a UI thread
// that keeps up may show the dialog a fraction of a millisecond before that end.

#include "answering_dialogs.h"
#include "loop_delay_probe.h"
#include "worker_end_watch.h"

#include "app/main_window.h"
#include "env/path.h"
#include "env/text.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellmorn {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr std::chrono::milliseconds SETTLE_TIME{500};
constexpr std::chrono::minutes JOB_TIME_LIMIT{30};

// Calls back when the watched button is enabled again, which the job's last post does.
class EnabledAgainWatch : public QObject {
public:
    EnabledAgainWatch(QPushButton& button, std::function<void()> on_enabled)
        : button_(button), on_enabled_(std::move(on_enabled)) {
        button_.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &button_ && event->type() == QEvent::EnabledChange && button_.isEnabled()) on_enabled_();
        return false;
    }

private:
    QPushButton& button_;
    std::function<void()> on_enabled_;
};

// The process's peak resident memory (Linux reports it in KiB).
double peak_memory_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

std::optional<std::map<std::string, Path>> parse_options(int argc, char** argv) {
    std::map<std::string, Path> options;
    for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = path_from_text(bytes_to_text(argv[i + 1]));
    if (argc != 5 || !options.count("--profile") || !options.count("--root")) return std::nullopt;
    return options;
}

int run(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto options = parse_options(argc, argv);
    if (!options) {
        std::fputs("usage: vellmorn-window-bench --profile DIR --root DIR\n", stderr);
        return 2;
    }
    const Path profile = options->at("--profile");
    const Path backup_root = options->at("--root");

    AnsweringDialogs dialogs;
    QWidget root;
    MainWindow window(root, dialogs,
                      {.current_user_profile = [profile] { return profile; },
                       .default_backup_location = [backup_root] { return backup_root; },
                       .is_admin = [] { return true; }});
    root.show();

    LoopDelayProbe probe;
    WorkerEndWatch worker_end;
    Clock::time_point clicked_at;
    Clock::time_point idle_at;
    EnabledAgainWatch idle_watch(*window.backup_profile_button(), [&] {
        idle_at = Clock::now();
        probe.stop();
        app.quit();
    });

    // The click waits until the window has been shown and painted, which is no part of
    // the job.
    QTimer::singleShot(SETTLE_TIME, [&] {
        probe.start();
        clicked_at = Clock::now();
        window.backup_profile_button()->click();
        if (!window.is_busy()) {
            std::fputs("vellmorn-window-bench: the click started no job\n", stderr);
            app.exit(1);
            return;
        }
        worker_end.start();
    });
    QTimer::singleShot(JOB_TIME_LIMIT, [&] {
        std::fputs("vellmorn-window-bench: the job did not end in time\n", stderr);
        app.exit(1);
    });
    if (app.exec() != 0) return 1;

    const Clock::time_point ended_at = worker_end.ended_at();
    const auto& final_dialog = dialogs.final_dialog();
    if (!final_dialog || final_dialog->is_error) {
        std::fprintf(stderr, "vellmorn-window-bench: the job failed: %s\n",
                     final_dialog ? final_dialog->text.c_str() : "no final dialog");
        return 1;
    }
    std::printf(
        "job %.2f s; event-loop delay %s; worker end -> \"%s\" dialog %.2f ms, -> idle %.2f ms; peak memory "
        "%.1f MiB\n",
        Milliseconds(ended_at - clicked_at).count() / 1000, delay_summary(probe).c_str(), final_dialog->title.c_str(),
        Milliseconds(final_dialog->shown_at - ended_at).count(), Milliseconds(idle_at - ended_at).count(),
        peak_memory_mib());
    return 0;
}

}  // namespace
}  // namespace vellmorn

int main(int argc, char** argv) {
    // Offscreen by default: the benchmark needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return vellmorn::run(argc, argv);
}
