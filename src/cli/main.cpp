// vormel-save: looks into the editor's save files from the command line. It
// reads them exactly as the editor does; only restore writes, through the
// editor's own restore.

#include "cli/BackupCommands.h"
#include "cli/SaveReport.h"
#include "cli/TextOutput.h"
#include "cli/Wildcards.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <exception>
#include <optional>
#include <vector>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

namespace {

const char* const kDescription =
    "Looks into save files of the game (Save*.fts) without writing anything, and\n"
    "puts the editor's backups of a save back.\n"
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
    "  backups FILE...\n"
    "      The editor's backups of each save, newest first, one line each, its\n"
    "      columns separated by a tab: the backup's path, when it was made (UTC,\n"
    "      \"2026-12-20T05:30:05Z\"), its size in bytes, and how many fields differ\n"
    "      from the save now. With several files, each line starts with its save's\n"
    "      name and \": \".\n"
    "  restore FILE [BACKUP] [--dry-run]\n"
    "      Puts a backup (the save's newest when none is named) back over the save,\n"
    "      as the editor's 「バックアップから戻す…」 does: the lines of diff FILE BACKUP\n"
    "      first, then the restore, which backs the save up first (so that it can be\n"
    "      undone with the backup it names) and writes only the bytes that differ.\n"
    "      --dry-run prints the lines and writes nothing (status as diff's).\n"
    "\n"
    "Platoons 60..69 and fleets 0..9 are the same records of the file: a finding\n"
    "or a difference in their shared bytes shows in both tables.\n"
    "\n"
    "Only regular files (or links to them) are read; a folder, a FIFO or a device\n"
    "is refused at once. File names are taken byte for byte as given.\n"
    "\n"
    "Exit status: 0 nothing found / the saves are equal / restored, 1 findings /\n"
    "the saves differ, 2 a file cannot be read or restored, the output cannot be\n"
    "written completely, or the command line is wrong. With several files, the\n"
    "worst of their statuses.";

int UsageError(TextOutput& err, const QString& message) {
    err << "vormel-save: " << message << "\n"
        << "Try 'vormel-save --help'.\n";
    err.Flush();
    return SaveReport::kFailed;
}

// What a command line asks for: the command with its files, and the table of
// --table.
struct Request {
    QStringList Args;
    std::optional<QString> Table;
    bool DryRun = false;
};

// Whether an argument after the program's name looks like an option. A
// command line without one is its command and files as they stand, and needs
// no parser.
bool HasOptions(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(u'-')) {
            return true;
        }
    }
    return false;
}

// Parses a command line with options into request. Returns the exit status
// when the command line is done with here: help, the version, or an error.
std::optional<int> ParseOptions(int& argc, char** argv, const QStringList& arguments,
                                Request& request, TextOutput& out, TextOutput& err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption tableOption(
        QStringLiteral("table"),
        QStringLiteral("dump only this table: ms, battleship, platoon or fleet."),
        QStringLiteral("table"));
    parser.addOption(tableOption);
    const QCommandLineOption dryRunOption(
        QStringLiteral("dry-run"), QStringLiteral("restore: print what differs, write nothing."));
    parser.addOption(dryRunOption);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("dump, check, diff, backups or restore."),
                                 QStringLiteral("command"));
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("the save files of dump, check and backups, the two save files of diff, "
                       "or the save and the backup of restore."),
        QStringLiteral("FILE..."));

    if (!parser.parse(arguments)) {
        return UsageError(err, parser.errorText());
    }
    // Help and version go through out like every report, so that a failed
    // write of them shows too.
    // --help-all is the parser's own; this program has no Qt options to add.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        // The usage line names the program as the application has it.
        std::optional<QCoreApplication> application;
        if (QCoreApplication::instance() == nullptr) {
            application.emplace(argc, argv);
        }
        out << parser.helpText();
        return 0;
    }
    if (parser.isSet(versionOption)) {
        out << "vormel-save " PROJECT_VERSION "\n";
        return 0;
    }
    request.Args = parser.positionalArguments();
    if (parser.isSet(tableOption)) {
        request.Table = parser.value(tableOption);
    }
    request.DryRun = parser.isSet(dryRunOption);
    return std::nullopt;
}

// Runs the command line (argc and argv as main() has them, arguments as
// CommandLineArguments gives them) and writes its report to out.
int Run(int& argc, char** argv, const QStringList& arguments, TextOutput& out, TextOutput& err) {
    Request request;
    if (!HasOptions(arguments)) {
        request.Args = arguments.mid(1);
    } else if (const std::optional<int> status =
                   ParseOptions(argc, argv, arguments, request, out, err)) {
        return *status;
    }

    const QStringList& args = request.Args;
    if (args.isEmpty()) {
        return UsageError(
            err, QStringLiteral("no command given (dump, check, diff, backups or restore)"));
    }
    const QString command = args.first();
    QStringList fileArguments = args.mid(1);
#ifdef Q_OS_WIN
    fileArguments = ExpandWildcards(fileArguments); // no shell did it
#endif
    std::vector<FileName> files;
    for (const QString& argument : std::as_const(fileArguments)) {
        files.push_back(FileNameOf(argument));
    }
    const QStringList commands = {QStringLiteral("dump"), QStringLiteral("check"),
                                  QStringLiteral("diff"), QStringLiteral("backups"),
                                  QStringLiteral("restore")};
    if (!commands.contains(command)) {
        return UsageError(err, QStringLiteral("unknown command '%1'").arg(command));
    }
    if (command == QLatin1String("restore") && (files.empty() || files.size() > 2)) {
        return UsageError(err, QStringLiteral("restore takes a save file and at most one backup"));
    }
    if (request.DryRun && command != QLatin1String("restore")) {
        return UsageError(err, QStringLiteral("--dry-run is an option of restore only"));
    }
    if (command == QLatin1String("diff") && files.size() != 2) {
        return UsageError(err, QStringLiteral("diff takes 2 files, not %1").arg(files.size()));
    }
    if (files.empty()) {
        return UsageError(err, QStringLiteral("%1 takes one file or more").arg(command));
    }
    if (request.Table && command != QLatin1String("dump")) {
        return UsageError(err, QStringLiteral("--table is an option of dump only"));
    }

    if (command == QLatin1String("dump")) {
        const QString table = request.Table.value_or(QString());
        if (request.Table && !SaveReport::TableNames().contains(table)) {
            return UsageError(err,
                              QStringLiteral("unknown table '%1' (one of: %2)")
                                  .arg(table, SaveReport::TableNames().join(QStringLiteral(", "))));
        }
        return SaveReport::Dump(files, table, out, err);
    }
    if (command == QLatin1String("check")) {
        return SaveReport::Check(files, out, err);
    }
    if (command == QLatin1String("backups")) {
        return BackupCommands::Backups(files, out, err);
    }
    if (command == QLatin1String("restore")) {
        const std::optional<FileName> backup =
            files.size() == 2 ? std::optional<FileName>(files[1]) : std::nullopt;
        return BackupCommands::Restore(files[0], backup, request.DryRun, out, err);
    }
    return SaveReport::Diff(files[0], files[1], out, err);
}

// Runs the command line with its report on standard output. A report that
// cannot be written completely (a full disk, a closed or broken output) ends
// in status 2 with the reason on standard error, whatever the command found.
int RunToStandardOutput(int& argc, char** argv) {
    TextOutput err(TextOutput::kStandardError);
    TextOutput out(TextOutput::kStandardOutput);
    const int status = Run(argc, argv, CommandLineArguments(argc, argv), out, err);
    if (!out.Flush()) {
        err << "vormel-save: the output could not be written completely: " << out.ErrorText()
            << '\n';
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
    // The editor's data folder, where its backups are, is named after the
    // editor.
    QCoreApplication::setApplicationName(QStringLiteral("vormel-editor"));
#ifdef Q_OS_WIN
    // The wide arguments, which name every file, come from the application.
    // Elsewhere the bytes of argv are the names, and the program runs without
    // one: its set-up would cost more memory than a diff of two long saves.
    QCoreApplication app(argc, argv);
#endif
    try {
        return RunToStandardOutput(argc, argv);
    } catch (const std::exception& error) {
        TextOutput err(TextOutput::kStandardError);
        err << "vormel-save: unexpected error: " << error.what() << '\n';
        return SaveReport::kFailed;
    }
}
