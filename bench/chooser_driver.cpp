// Runs the file chooser's listing of a folder once, or its floor, for
// scripts/syscalls.sh to count their system calls under strace:
//
//   chooser_driver list|floor-list FOLDER
//
// list        the file chooser (Form1, offscreen) opening FOLDER, until both
//             of its lists show it
// floor-list  one readdir pass over FOLDER by bench/floor (in C)
//
// As in syscall_driver, the measured part stands between the two marker
// lines on the standard error. Apart from syscall_driver so that the save
// operations' driver loads no widget library.
#include "ChooserListing.h"
#include "FileFloor.h"
#include "MeasureMarkers.h"
#include "screens/Form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

namespace {

// The chooser opens the folder; the measure ends when both of its lists show
// it.
int MeasureListing(const QString& folder) {
    const QDir dir(folder);
    const auto saves = static_cast<int>(
        dir.entryList({QStringLiteral("Save*.fts")}, QDir::Files | QDir::Hidden | QDir::System)
            .size());
    const auto subdirs =
        static_cast<int>(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size());
    // The chooser starts in the current folder: an empty one, whose listing
    // is over before the measure begins.
    const QTemporaryDir empty;
    QDir::setCurrent(empty.path());
    Form1 form;
    OpenAndWait(form, empty.path(), 0, 1);
    return Measure([&] { OpenAndWait(form, folder, saves, subdirs); });
}

int MeasureFloor(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    return Measure([&] {
        std::size_t folders = 0;
        std::size_t saves = 0;
        if (floor_list(path.constData(), &folders, &saves) != 0) {
            throw std::runtime_error("floor_list failed");
        }
    });
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s list|floor-list FOLDER\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QString operation = QString::fromLocal8Bit(argv[1]);
    const QString folder = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    try {
        if (operation == QStringLiteral("list")) {
            return MeasureListing(folder);
        }
        if (operation == QStringLiteral("floor-list")) {
            return MeasureFloor(folder);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "unknown operation: %s\n", argv[1]);
    return 2;
}
