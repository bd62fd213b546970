#pragma once
// Ctrl+C (and, on Linux, SIGTERM) for a job started from a command line: the job stops as
// Cancel stops it, with no manifest and its set removed. Implemented per platform
// (stop_signal_posix.cpp, stop_signal_win32.cpp).

#include "env/copy_control.h"

namespace vellmorn {

// From now on, an interrupt requests stop, which must live as long as the process.
void stop_on_interrupt(CancelFlag& stop);

}  // namespace vellmorn
