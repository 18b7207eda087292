// vormel-save: looks into the editor's save files from the command line. It
// reads them exactly as the editor does and never writes a file.

#include "cli/SaveReport.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <exception>
#include <vector>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

namespace {

const char* const kDescription =
    "Looks into save files of the game (Save*.fts) without writing anything.\n"
    "\n"
    "Commands:\n"
    "  dump FILE... [--table ms|battleship|platoon|fleet]\n"
    "      Every field as JSON: \"header\", \"ItemCounts\" and the tables \"Ms\",\n"
    "      \"Battleship\", \"Platoon\" and \"Fleet\" (each record with its \"Index\"),\n"
    "      fields named as in the editor's code. \"ScenarioTitle\", \"UnitTypeName\" and\n"
    "      \"ShipTypeName\" are added where the game's tables know the code. \"Name\" is\n"
    "      the exact 18-character text, trailing spaces included (a byte that is not\n"
    "      code page 932 text reads as U+FFFD); \"NameBytes\" is the 18 stored bytes in\n"
    "      hex. With --table only that table is written. One document per file, in\n"
    "      the order of the files: each starts with \"{\" on a line of its own and\n"
    "      ends with \"}\" on a line of its own, and the next follows on the next\n"
    "      line (a stream of JSON documents, as jq reads it). A file that cannot be\n"
    "      read has no document.\n"
    "  check FILE...\n"
    "      One line per stored code or index that the game's tables do not know:\n"
    "      \"<table> <index> <field> <value>: <reason>\" (index \"-\" for the header).\n"
    "      With several files, each line starts with its file's name and \": \"; a\n"
    "      file without findings has no line. 255 marks an empty slot and is never\n"
    "      a finding. A platoon slot with HomeShip 255 and a fleet slot with ShipNo\n"
    "      -1 are empty: their members and names are not looked into.\n"
    "  diff FILE_A FILE_B\n"
    "      The fields that differ, \"<table> <index> <field>: <A> -> <B>\" (names\n"
    "      quoted; item counts as \"items <n> ItemCounts\"; NameBytes only where the\n"
    "      texts are equal), then the bytes outside every field that differ, as\n"
    "      \"bytes <first>..<last> differ\" (decimal offsets, inclusive; the scenario\n"
    "      regions and everything after offset 26828 are outside the fields), then\n"
    "      \"length <a> -> <b>\" when the lengths differ. Files of any length are\n"
    "      compared piece by piece, in little memory.\n"
    "\n"
    "Platoons 60..69 and fleets 0..9 are the same records of the file: a finding\n"
    "or a difference in their shared bytes shows in both tables.\n"
    "\n"
    "Only regular files (or links to them) are read; a folder, a FIFO or a device\n"
    "is refused at once. File names are taken byte for byte as given.\n"
    "\n"
    "Exit status: 0 nothing found / the saves are equal, 1 findings / the saves\n"
    "differ, 2 a file cannot be read, the output cannot be written completely, or\n"
    "the command line is wrong. With several files, the worst of their statuses.";

int UsageError(QTextStream& err, const QString& message) {
    err << "vormel-save: " << message << "\n"
        << "Try 'vormel-save --help'." << Qt::endl;
    return SaveReport::kFailed;
}

// Runs the command line and writes its report to out.
int Run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption tableOption(
        QStringLiteral("table"),
        QStringLiteral("dump only this table: ms, battleship, platoon or fleet."),
        QStringLiteral("table"));
    parser.addOption(tableOption);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("dump, check or diff."),
                                 QStringLiteral("command"));
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("the save files of dump and check, or the two save files of diff."),
        QStringLiteral("FILE..."));

    if (!parser.parse(arguments)) {
        return UsageError(err, parser.errorText());
    }
    // Help and version go through out like every report, so that a failed
    // write of them shows too.
    // --help-all is the parser's own; this program has no Qt options to add.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        out << parser.helpText();
        return 0;
    }
    if (parser.isSet(versionOption)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
            << '\n';
        return 0;
    }

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        return UsageError(err, QStringLiteral("no command given (dump, check or diff)"));
    }
    const QString command = args.first();
    std::vector<FileName> files;
    for (const QString& argument : args.mid(1)) {
        files.push_back(FileNameOf(argument));
    }
    if (command != QLatin1String("dump") && command != QLatin1String("check") &&
        command != QLatin1String("diff")) {
        return UsageError(err, QStringLiteral("unknown command '%1'").arg(command));
    }
    if (command == QLatin1String("diff") && files.size() != 2) {
        return UsageError(err, QStringLiteral("diff takes 2 files, not %1").arg(files.size()));
    }
    if (files.empty()) {
        return UsageError(err, QStringLiteral("%1 takes one file or more").arg(command));
    }
    if (parser.isSet(tableOption) && command != QLatin1String("dump")) {
        return UsageError(err, QStringLiteral("--table is an option of dump only"));
    }

    if (command == QLatin1String("dump")) {
        const QString table = parser.value(tableOption);
        if (parser.isSet(tableOption) && !SaveReport::TableNames().contains(table)) {
            return UsageError(err,
                              QStringLiteral("unknown table '%1' (one of: %2)")
                                  .arg(table, SaveReport::TableNames().join(QStringLiteral(", "))));
        }
        return SaveReport::Dump(files, table, out, err);
    }
    if (command == QLatin1String("check")) {
        return SaveReport::Check(files, out, err);
    }
    return SaveReport::Diff(files[0], files[1], out, err);
}

// Runs the command line with its report on standard output. A report that
// cannot be written completely (a full disk, a closed or broken output) ends
// in status 2 with the reason on standard error, whatever the command found.
int RunToStandardOutput(const QStringList& arguments) {
    QTextStream err(stderr);
    QFile output;
    if (!output.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        err << "vormel-save: cannot write to standard output: " << output.errorString() << Qt::endl;
        return SaveReport::kFailed;
    }
    QTextStream out(&output);
    const int status = Run(arguments, out, err);
    out.flush();
    const bool written = out.status() == QTextStream::Ok && output.flush() &&
                         output.error() == QFileDevice::NoError && std::ferror(stdout) == 0;
    if (!written) {
        err << "vormel-save: the output could not be written completely: "
            << (output.error() == QFileDevice::NoError ? QStringLiteral("write error")
                                                       : output.errorString())
            << Qt::endl;
        return SaveReport::kFailed;
    }
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
#ifdef Q_OS_WIN
    // Binary standard streams: the output is the same bytes as on Linux, lines
    // ended by \n alone, for the scripts that read it.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    HoldClosedStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vormel-save"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    try {
        return RunToStandardOutput(CommandLineArguments(argc, argv));
    } catch (const std::exception& error) {
        QTextStream err(stderr);
        err << "vormel-save: unexpected error: " << error.what() << Qt::endl;
        return SaveReport::kFailed;
    }
}
