#pragma once
// The Qt platform the program starts on when the user names none, and the frame that the
// system draws around its window.

#include <QMargins>

class QWidget;

namespace vellmorn {

// Call before the QApplication is made.
void choose_default_qt_platform();

// The frame around the window as the system will draw it: the one the platform reports when
// that has a title bar, else one with a title bar and borders of the usual size. An X11
// window manager adds its frame only once the window shows, so until then none is reported.
QMargins expected_frame_margins(const QWidget& window);

}  // namespace vellmorn
