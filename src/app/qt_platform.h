#pragma once
// What the window needs of the desktop it runs on: the Qt platform it starts on when the
// user names none, and a program that shows folders.

#include "env/path.h"

namespace vellmorn {

// Call before the QApplication is made.
void choose_default_qt_platform();

// Raises std::runtime_error naming folder when the desktop has no program to show it
// with (no xdg-open on PATH; Windows always has Explorer).
void check_file_manager(const Path& folder);

}  // namespace vellmorn
