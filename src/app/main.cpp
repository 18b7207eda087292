// The editor starts on the file chooser; it ends through "終了" there or
// through the unexpected-error form. The command line may name a save to
// load at once, or a folder to open the chooser in.
#include "files/FileNames.h"
#include "scenario/ScenarioSnapshot.h"
#include "screens/Form1.h"
#include "screens/ScreenConventions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Whether the user picked a widget style: a -style argument (Qt reads it in
// the application's constructor) or QT_STYLE_OVERRIDE.
bool StyleChosenByUser(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("QT_STYLE_OVERRIDE")) {
        return true;
    }
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i][0] == '-' && argv[i][1] == '-' ? argv[i] + 1 : argv[i];
        if (std::strcmp(arg, "-style") == 0 || std::strncmp(arg, "-style=", 7) == 0) {
            return true;
        }
    }
    return false;
}

// Whether the command line asks only for the help or the version, which
// need no display.
bool AsksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option :
             {"-h", "--help", "-help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0) {
                return true;
            }
        }
    }
    return false;
}

// What the help says the editor needs to show its windows: Windows has its
// desktop always.
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
const QString kDisplayNeeded;
#else
const QString kDisplayNeeded =
    QStringLiteral(" A graphical desktop (an X11 or Wayland display) is needed.");
#endif

// Whether a display can be reached: on Linux and the like an X11 or Wayland
// display, or a platform the user named.
bool HasDisplay() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
#endif
}

void DescribeCommandLine(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral(
            "Save-data editor for the strategy game VORMEL.\n\n"
            "With a save file (Save*.fts) the editor opens its file chooser on the file's folder\n"
            "and loads the file at once; with a folder the chooser opens there; with neither,\n"
            "in the working folder.%1\n\n"
            "Scenario snapshot files (C01.BaK ...) are looked for in the working folder, then\n"
            "in the folder of the open save, then\nin the program's own folder (%2),\n"
            "then in %3.\n\n"
            "Qt's own options, such as -style, work as well.")
            .arg(kDisplayNeeded, QDir::toNativeSeparators(QCoreApplication::applicationDirPath()),
                 QDir::toNativeSeparators(EditorSnapshotFolder())));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE|FOLDER"),
                                 QStringLiteral("A save file to load, or a folder to open."),
                                 QStringLiteral("[FILE|FOLDER]"));
}

// The name places the backups and the snapshot folder in the user's data
// folder (~/.local/share/vormel-editor on Linux); --version shows the version.
void NameTheApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("vormel-editor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
}

// The command line that Qt's application left (its own options taken out),
// each file name as text that keeps its bytes: a save named in another
// encoding opens (POSIX). Windows gives the arguments as text.
QStringList Arguments(int argc, char** argv) {
#ifdef Q_OS_WIN
    (void)argc;
    (void)argv;
    return QCoreApplication::arguments();
#else
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << FileNames::Text(QByteArray(argv[i]));
    }
    return arguments;
#endif
}

} // namespace

int main(int argc, char** argv) {
    if (AsksForHelpOrVersion(argc, argv)) {
        QCoreApplication app(argc, argv);
        NameTheApplication();
        QCommandLineParser parser;
        DescribeCommandLine(parser);
#ifdef Q_OS_WIN
        // A window program's help and version go into a message box, unless
        // the program was given an output (a pipe, a file) to write them to.
        if (const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
            output != nullptr && output != INVALID_HANDLE_VALUE) {
            parser.parse(QCoreApplication::arguments());
            // The version first, as the parser itself does.
            const QByteArray text = (parser.isSet(QStringLiteral("version"))
                                         ? QStringLiteral("vormel-editor " PROJECT_VERSION "\n")
                                         : parser.helpText())
                                        .toUtf8();
            DWORD written = 0;
            return WriteFile(output, text.constData(), static_cast<DWORD>(text.size()), &written,
                             nullptr) != 0
                       ? 0
                       : 1;
        }
#endif
        parser.process(app); // prints the help or the version and ends the program
        return 0;
    }
    if (!HasDisplay()) {
        std::fputs("vormel-editor: no graphical desktop found (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set).\nThe editor needs an X11 or Wayland display; "
                   "vormel-save reads saves without one.\n",
                   stderr);
        return 1;
    }
    const bool styleChosen = StyleChosenByUser(argc, argv);
    Screens::ChoosePlatform(argc, argv);
    QApplication app(argc, argv);
    NameTheApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral("vormel-editor"));
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.process(Arguments(argc, argv));

    // The chooser hides while the main menu or an editor is open; the program
    // ends only when it is told to.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!styleChosen) {
        Screens::InstallClassicStyle();
    }
    Screens::InstallApplicationLook();

    Form1 chooser;
    chooser.show();
    chooser.OpenArguments(parser.positionalArguments());
    // The file opened may have ended the program already (the error form of
    // an unknown scenario): no event loop is to start then.
    return Screens::ProgramEnding() ? 0 : QApplication::exec();
}
