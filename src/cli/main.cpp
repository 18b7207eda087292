// vormel-save: looks into the editor's save files from the command line. It
// reads them exactly as the editor does and never writes a file.

#include "SaveReport.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <exception>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

namespace {

const char* const kDescription =
    "Looks into a save file of the game (Save*.fts) without writing anything.\n"
    "\n"
    "Commands:\n"
    "  dump FILE [--table ms|battleship|platoon|fleet]\n"
    "      Every field as JSON: \"header\", \"ItemCounts\" and the tables \"Ms\",\n"
    "      \"Battleship\", \"Platoon\" and \"Fleet\" (each record with its \"Index\"),\n"
    "      fields named as in the editor's code. \"ScenarioTitle\", \"UnitTypeName\" and\n"
    "      \"ShipTypeName\" are added where the game's tables know the code. \"Name\" is\n"
    "      the exact 18-character text, trailing spaces included (a byte that is not\n"
    "      code page 932 text reads as U+FFFD); \"NameBytes\" is the 18 stored bytes in\n"
    "      hex. With --table only that table is written.\n"
    "  check FILE\n"
    "      One line per stored code or index that the game's tables do not know:\n"
    "      \"<table> <index> <field> <value>: <reason>\" (index \"-\" for the header).\n"
    "      255 marks an empty slot and is never a finding. A platoon slot with\n"
    "      HomeShip 255 and a fleet slot with ShipNo -1 are empty: their members and\n"
    "      names are not looked into.\n"
    "  diff FILE_A FILE_B\n"
    "      The fields that differ, \"<table> <index> <field>: <A> -> <B>\" (names\n"
    "      quoted; item counts as \"items <n> ItemCounts\"; NameBytes only where the\n"
    "      texts are equal), then the bytes outside every field that differ, as\n"
    "      \"bytes <first>..<last> differ\" (decimal offsets, inclusive; the scenario\n"
    "      regions and everything after offset 26828 are outside the fields), then\n"
    "      \"length <a> -> <b>\" when the lengths differ.\n"
    "\n"
    "Platoons 60..69 and fleets 0..9 are the same records of the file: a finding\n"
    "or a difference in their shared bytes shows in both tables.\n"
    "\n"
    "Exit status: 0 nothing found / the saves are equal, 1 findings / the saves\n"
    "differ, 2 a file cannot be read or the command line is wrong.";

int UsageError(QTextStream& err, const QString& message) {
    err << "vormel-save: " << message << "\n"
        << "Try 'vormel-save --help'." << Qt::endl;
    return SaveReport::kFailed;
}

int Run(const QCoreApplication& app) {
    QTextStream out(stdout);
    QTextStream err(stderr);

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
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("the save file, or the two save files of diff."),
                                 QStringLiteral("FILE [FILE_B]"));

    if (!parser.parse(app.arguments())) {
        return UsageError(err, parser.errorText());
    }
    if (parser.isSet(helpOption)) {
        parser.showHelp(0);
    }
    if (parser.isSet(versionOption)) {
        parser.showVersion();
    }

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        return UsageError(err, QStringLiteral("no command given (dump, check or diff)"));
    }
    const QString command = args.first();
    const QStringList files = args.mid(1);
    const qsizetype wanted = command == QLatin1String("diff") ? 2 : 1;
    if (command != QLatin1String("dump") && command != QLatin1String("check") &&
        command != QLatin1String("diff")) {
        return UsageError(err, QStringLiteral("unknown command '%1'").arg(command));
    }
    if (files.size() != wanted) {
        return UsageError(err, QStringLiteral("%1 takes %2 file%3, not %4")
                                   .arg(command)
                                   .arg(wanted)
                                   .arg(wanted == 1 ? QString() : QStringLiteral("s"))
                                   .arg(files.size()));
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
        return SaveReport::Dump(files[0], table, out, err);
    }
    if (command == QLatin1String("check")) {
        return SaveReport::Check(files[0], out, err);
    }
    return SaveReport::Diff(files[0], files[1], out, err);
}

} // namespace

int main(int argc, char* argv[]) {
#ifdef Q_OS_WIN
    // Binary standard streams: the output is the same bytes as on Linux, lines
    // ended by \n alone, for the scripts that read it.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vormel-save"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    try {
        return Run(app);
    } catch (const std::exception& error) {
        QTextStream err(stderr);
        err << "vormel-save: unexpected error: " << error.what() << Qt::endl;
        return SaveReport::kFailed;
    }
}
