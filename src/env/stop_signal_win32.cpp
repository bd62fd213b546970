#include "env/stop_signal.h"

#include <windows.h>

namespace vellmorn {

namespace {

CancelFlag* interrupt_stops = nullptr;

// Called on a thread of its own; the job sees the request and stops. TRUE keeps the process
// from ending before it has.
BOOL WINAPI on_console_event(DWORD event) {
    if (interrupt_stops == nullptr) return FALSE;
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        interrupt_stops->request();
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void stop_on_interrupt(CancelFlag& stop) {
    interrupt_stops = &stop;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace vellmorn
