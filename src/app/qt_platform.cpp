#include "app/qt_platform.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>

#include <algorithm>

namespace vellmorn {

void choose_default_qt_platform() {
#ifdef _WIN32
    // Qt's GDI font engine leaves the text of line edits blank under Wine, where the
    // program is tested; the FreeType engine built into our Qt draws every widget there
    // and on Windows, with the same glyphs as the Linux window. A -platform argument
    // still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("windows:fontengine=freetype"));
    }
#endif
}

QMargins expected_frame_margins(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    const QMargins reported = handle ? handle->frameMargins() : QMargins();
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint)) return reported;
    // A title bar makes a frame thicker at its top than at its other sides.
    if (reported.top() > std::max({reported.left(), reported.right(), reported.bottom()})) return reported;
    // The style's title bar is that of a window inside another one; a window manager's holds
    // the title with more room around it. Both are in the window's own pixels, which grow
    // with the screen's scale as the window manager's frame does.
    const QStyle* style = window.style();
    const int title_bar =
        std::max(style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 2 * window.fontMetrics().height());
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    return {std::max(reported.left(), border), std::max(reported.top(), title_bar), std::max(reported.right(), border),
            std::max(reported.bottom(), border)};
}

}  // namespace vellmorn
