#include "app/main_window.h"
#include "app/message_box_dialogs.h"
#include "app/qt_platform.h"
#include "app/worker_launch.h"
#include "env/environment.h"
#include "env/program_start.h"
#include "env/stop_signal.h"
#include "jobs/command_line.h"
#include "program_identity.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

// Ends the process without running destructors, which a worker still running may depend
// on; the job is abandoned, and a backup without its manifest is not listed.
[[noreturn]] void leave_now(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vellmorn;
    // With options it runs them and shows no window: it needs no display.
    if (const std::vector<std::string> args = program_arguments(argc, argv); !args.empty()) {
        attach_to_parent_console();
        prepare_com(false);
        static CancelFlag stop;
        stop_on_interrupt(stop);
        try {
            const std::unique_ptr<SnapshotProvider> snapshots = system_snapshot_provider();
            const CommandLinePlaces places{.default_location = remembered_backup_location(),
                                           .profile = get_current_user_profile(),
                                           .runs_log_folder = get_user_state_folder(),
                                           .snapshots = snapshots.get()};
            return run_command_line(args, places, &stop, stdout, stderr);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "%s\n", failure.what());
            return EXIT_FAILED;
        }
    }
    prepare_com(true);
    choose_default_qt_platform();
    QApplication app(argc, argv);
    QWidget window;
    MessageBoxDialogs dialogs(&window);
    try {
        MainWindow main_window(window, dialogs);
        window.show();
        const int status = QApplication::exec();
        if (any_worker_running()) leave_now(status);
        return status;
    } catch (const UnknownProfileError& error) {
        dialogs.show_error(std::string(APP_TITLE), error.what(), "");
        return EXIT_FAILURE;
    }
}
