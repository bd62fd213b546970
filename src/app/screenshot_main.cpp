// Renders the real window offscreen and saves it as a PNG, for the documentation.

#include "app/message_box_dialogs.h"
#include "app/vellmorn.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    using namespace vellmorn;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        std::cerr << "usage: vellmorn-screenshot OUTPUT.png" << std::endl;
        return 2;
    }
    QWidget window;
    MessageBoxDialogs dialogs(&window);
    try {
        Vellmorn vellmorn(window, dialogs);
        window.show();
        QApplication::processEvents();
        if (!window.grab().save(arguments[1], "PNG")) {
            std::cerr << "Could not write " << arguments[1].toStdString() << std::endl;
            return EXIT_FAILURE;
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
