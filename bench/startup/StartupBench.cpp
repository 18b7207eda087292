// Start-up of the editor as a user meets it, in the look main() installs:
// the file chooser (Form1) comes up, the demo save is picked and "読み込む"
// builds the main menu (Form2) on it; the program ends after the menu's first
// paint. scripts/startup-bench.sh times this beside vormel-startup-floor.
//
// Usage: vormel-startup-bench [--phases] [FOLDER]
//        vormel-startup-bench --write-demo FOLDER
//   FOLDER        the folder that holds the demo save Save01.fts; without
//                 it the demo save is made afresh in a temporary folder
//   --write-demo  writes the demo save into FOLDER and ends, so that the
//                 timed runs start from a save on disk as a user's does
//   --phases      prints on stderr the time since start at the end of each
//                 step
#include "DemoSave.h"
#include "screens/Form1.h"
#include "screens/Form2.h"
#include "screens/ScreenConventions.h"
#include "screens/ScreenSeams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

namespace {

const QString kSaveName = QStringLiteral("Save01.fts");
bool Failed = false;

QElapsedTimer Clock;
bool ShowPhases = false;

void Phase(const char* step) {
    if (ShowPhases) {
        std::fprintf(stderr, "%8.2f ms  %s\n", static_cast<double>(Clock.nsecsElapsed()) / 1e6,
                     step);
    }
}

// Watches the first paint of a form by its objectName and runs an action
// once, from the event loop, after that paint.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QString formName, std::function<void()> action)
        : FormName(std::move(formName)), Action(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!Done && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->objectName() == FormName) {
            Done = true;
            QTimer::singleShot(0, qApp, Action);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString FormName;
    std::function<void()> Action;
    bool Done = false;
};

void Fail(const QString& why) {
    std::fprintf(stderr, "vormel-startup-bench: %s\n", qPrintable(why));
    Failed = true;
    QCoreApplication::exit(1);
}

// Picks the save in the chooser's file list and presses "読み込む".
void LoadDemoSave(Form1& chooser, const QString& folder) {
    Phase("Form1 painted");
    if (!chooser.OpenDirectory(folder)) {
        Fail(QStringLiteral("cannot open %1 in the file chooser").arg(folder));
        return;
    }
    auto* files = chooser.findChild<QListWidget*>(QStringLiteral("File1"));
    auto* load = chooser.findChild<QAbstractButton*>(QStringLiteral("Command1"));
    const auto found = files != nullptr ? files->findItems(kSaveName, Qt::MatchExactly)
                                        : QList<QListWidgetItem*>();
    if (found.size() != 1 || load == nullptr) {
        Fail(QStringLiteral("the file chooser does not list %1").arg(kSaveName));
        return;
    }
    files->setCurrentItem(found.front());
    Phase("demo save picked in Form1");
    load->click();
    if (chooser.Menu() == nullptr) {
        Fail(QStringLiteral("the main menu did not open on the demo save"));
        return;
    }
    Phase("Form2 built, loaded and shown");
}

// Writes the demo save into folder; false (and a message) when that fails.
bool WriteDemoSave(const QString& folder) {
    const QByteArray image = DemoSaveImage();
    QFile save(QDir(folder).filePath(kSaveName));
    if (!save.open(QIODevice::WriteOnly) || save.write(image) != image.size() || !save.flush()) {
        std::fprintf(stderr, "vormel-startup-bench: cannot write the demo save in %s\n",
                     qPrintable(folder));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Clock.start();
    QString folderArgument;
    bool writeDemo = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--phases") == 0) {
            ShowPhases = true;
        } else if (std::strcmp(argv[i], "--write-demo") == 0) {
            writeDemo = true;
        } else {
            folderArgument = QString::fromLocal8Bit(argv[i]);
        }
    }
    if (writeDemo) {
        if (folderArgument.isEmpty()) {
            std::fprintf(stderr, "usage: vormel-startup-bench --write-demo FOLDER\n");
            return 2;
        }
        return WriteDemoSave(folderArgument) ? 0 : 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vormel-editor"));
    QApplication::setQuitOnLastWindowClosed(false);
    Phase("QApplication");
    // The look the editor starts in when the user picks no style.
    Screens::InstallClassicStyle();
    Screens::InstallApplicationLook();
    Phase("application look installed");
    // A message box would wait for a user; the benchmark reports and stops.
    ScreenSeams().Message = [](const QString& message) { Fail(message); };
    ScreenSeams().EndProgram = [] { Fail(QStringLiteral("the program was ended")); };

    std::optional<QTemporaryDir> temporary;
    QString folder = folderArgument;
    if (folder.isEmpty()) {
        temporary.emplace();
        if (!temporary->isValid() || !WriteDemoSave(temporary->path())) {
            return 1;
        }
        folder = temporary->path();
        Phase("demo save written");
    }

    Form1 chooser;
    Phase("Form1 built");
    AfterFirstPaint loadWhenChooserShown(QStringLiteral("Form1"),
                                         [&chooser, &folder] { LoadDemoSave(chooser, folder); });
    // exit(), not quit(): quit() first closes every window, and closing the
    // chooser is its "終了".
    AfterFirstPaint quitWhenMenuShown(QStringLiteral("Form2"), [] {
        Phase("Form2 painted");
        QCoreApplication::exit(0);
    });
    app.installEventFilter(&loadWhenChooserShown);
    app.installEventFilter(&quitWhenMenuShown);
    // Never wait for ever when a screen does not paint.
    QTimer::singleShot(30000, qApp, [] { Fail(QStringLiteral("no paint within 30 s")); });

    chooser.show();
    Phase("Form1 shown");
    const int status = QApplication::exec();
    return Failed ? 1 : status;
}
