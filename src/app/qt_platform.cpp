#include "app/qt_platform.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QtGlobal>

#include <stdexcept>

namespace vellmorn {

void choose_default_qt_platform() {
#ifdef _WIN32
    // Qt's GDI font engine leaves the text of line edits blank under Wine, where the
    // program is tested; the FreeType engine built into our Qt draws every widget there
    // and on Windows, with the same glyphs as the Linux window. A -platform argument
    // still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("windows:fontengine=freetype"));
#endif
}

void check_file_manager(const Path& folder) {
#ifdef _WIN32
    (void)folder;
#else
    // The opener is started after a fork and its failure is never seen: look for it first.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        throw std::runtime_error("Could not show the folder " + path_text(folder) +
                                 ": no file manager was found (xdg-open is not on PATH).");
    }
#endif
}

}  // namespace vellmorn
