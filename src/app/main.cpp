// The editor starts on the file chooser; it ends through "終了" there or
// through the unexpected-error form. It takes no command line and no
// settings.
#include "Form1.h"
#include "ScreenConventions.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The name places the backups in the user's data folder
    // (~/.local/share/vormel-editor on Linux).
    QApplication::setApplicationName(QStringLiteral("vormel-editor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vormel-editor"));
    // The chooser hides while the main menu or an editor is open; the program
    // ends only when it is told to.
    QApplication::setQuitOnLastWindowClosed(false);
    Screens::InstallApplicationLook();

    Form1 chooser;
    chooser.show();
    return QApplication::exec();
}
