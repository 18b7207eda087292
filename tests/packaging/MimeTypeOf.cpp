// Prints the MIME type QMimeDatabase gives each file named, one line each:
// what the editor's own file dialogs and Qt-based file managers see.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QMimeDatabase database;
    for (int i = 1; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        std::printf("%s\n", qPrintable(database.mimeTypeForFile(name).name()));
    }
    return 0;
}
