#pragma once
// The Qt platform the program starts on when the user names none.

namespace vellmorn {

// Call before the QApplication is made.
void choose_default_qt_platform();

}  // namespace vellmorn
