// Renders the real window offscreen and saves it as a PNG, for the documentation; with
// --warning-dialog, the final dialog of a restore that could not write every file, its
// details shown.

#include "app/message_box_dialogs.h"
#include "app/vellmorn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <iostream>

namespace {

// A restore of two profile folders in which two files could not be written.
void show_warning_dialog(QWidget& box_parent, QMessageBox& box) {
    box.setParent(&box_parent, Qt::Dialog);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Restore Finished"));
    box.setText(QStringLiteral(
        "Profile restore completed.\n\nDone: alice:Documents (partial), alice:Pictures, alice:Loose Files | Missing: "
        "alice:Desktop, alice:Music, alice:Downloads, alice:Videos | Locked/In Use: "
        "/media/usb/profile_backup_2025-03-07_14-05-09/Profiles/alice/ProfileFolders/Documents/budget.xlsx, "
        "/media/usb/profile_backup_2025-03-07_14-05-09/Profiles/alice/ProfileFolders/Documents/notes.docx"));
    box.setDetailedText(QStringLiteral(
        "Could not be written (2):\n/home/alice/Documents/budget.xlsx\n/home/alice/Documents/notes.docx\n\n"
        "Missing (4):\nalice:Desktop\nalice:Music\nalice:Downloads\nalice:Videos"));
    box.setStandardButtons(QMessageBox::Ok);
    box.show();
    for (QAbstractButton* button : box.buttons()) {
        if (box.buttonRole(button) == QMessageBox::ActionRole) button->click();
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vellmorn;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const bool warning_dialog = arguments.size() == 3 && arguments[1] == QStringLiteral("--warning-dialog");
    if (arguments.size() != 2 && !warning_dialog) {
        std::cerr << "usage: vellmorn-screenshot [--warning-dialog] OUTPUT.png" << std::endl;
        return 2;
    }
    QWidget window;
    MessageBoxDialogs dialogs(&window);
    try {
        Vellmorn vellmorn(window, dialogs);
        window.show();
        QMessageBox box;
        if (warning_dialog) show_warning_dialog(window, box);
        QApplication::processEvents();
        QWidget& shown = warning_dialog ? static_cast<QWidget&>(box) : window;
        if (!shown.grab().save(arguments.last(), "PNG")) {
            std::cerr << "Could not write " << arguments.last().toStdString() << std::endl;
            return EXIT_FAILURE;
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
