#include "app/qt_platform.h"

#include <QByteArray>
#include <QtGlobal>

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

}  // namespace vellmorn
