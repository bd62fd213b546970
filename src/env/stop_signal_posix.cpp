#include "env/stop_signal.h"

#include <csignal>

namespace vellmorn {

namespace {

CancelFlag* interrupt_stops = nullptr;

// Only the flag's atomic store happens here, as a signal handler may do no more.
extern "C" void on_interrupt(int) {
    if (interrupt_stops != nullptr) interrupt_stops->request();
}

}  // namespace

void stop_on_interrupt(CancelFlag& stop) {
    interrupt_stops = &stop;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace vellmorn
