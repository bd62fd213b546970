#include "app/main_window.h"
#include "app/message_box_dialogs.h"
#include "app/qt_platform.h"
#include "app/worker_launch.h"
#include "env/environment.h"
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
