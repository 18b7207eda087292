// vormel-save: the editor's save files from the command line. It reads them
// exactly as the editor does; set and apply write them as the editor's
// 「データセーブ」 does, and restore through the editor's own restore.

#include "cli/BackupCommands.h"
#include "cli/EditCommands.h"
#include "cli/FieldEdits.h"
#include "cli/SaveReport.h"
#include "cli/TextOutput.h"
#include "cli/Wildcards.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <csignal>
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
    "Looks into save files of the game (Save*.fts), changes them as the editor\n"
    "does, and puts the editor's backups of a save back.\n"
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
    "  set FILE... ASSIGNMENT... [--dry-run] [--clamp]\n"
    "      Sets fields, named as dump names them: TABLE[INDEX].FIELD=VALUE, or\n"
    "      ItemCounts[INDEX]=VALUE; INDEX * is every record that holds something\n"
    "      (an MS or battleship with a type, a platoon with a home ship, a fleet\n"
    "      with a ship). The fields the editor changes can be set:\n"
    "        ItemCounts[0..4]       0..30001\n"
    "        Ms[0..209].UnitType    a unit type's code or name\n"
    "        Ms[0..209].Ap          0..10000      Ms[0..209].Exp          0..1999\n"
    "        Battleship[0..19].ShipType  a ship type's code (0..11) or name\n"
    "        Battleship[0..19].Ap   0..10000      Battleship[0..19].Exp   0..1999\n"
    "        Platoon[0..69].Name    Fleet[0..19].Name   (fitted to 18 characters)\n"
    "      A number outside its range is refused; --clamp clamps it as the editor\n"
    "      does (an AP above 10000 becomes 9999, an EXP above 1999 1999, an item\n"
    "      count above 30001 30000, below 0 0). An alias unit-type code is refused\n"
    "      with the code it stands for. A name with a control character (U+0000 to\n"
    "      U+001F, U+007F) or a character that code page 932 cannot hold is\n"
    "      refused; a character that code page 932 stores as another (〜 as ～,\n"
    "      − as －, ‖ as ∥, ¬ as ￢) is written so, as Windows writes it, and said\n"
    "      on the standard error. Platoons 60..69 and fleets 0..9 share their\n"
    "      names: one call cannot give the two views different names. An empty MS\n"
    "      or battleship slot cannot be set. An argument with \"=\" and no \"/\"\n"
    "      before it is an assignment: the first one ends the files, and one that\n"
    "      is not well formed refuses the call (status 3, nothing written). Name a\n"
    "      file such as \"a=b\" with its folder: ./a=b.\n"
    "  apply FILE... EDITS.json [--dry-run] [--clamp] [--only-editable]\n"
    "      Writes every editable field of EDITS.json (a dump document, whole or in\n"
    "      part: any tables, records by their \"Index\", fields by name; \"-\" reads\n"
    "      it from the standard input; UTF-8, or UTF-16 with a byte order mark)\n"
    "      that differs from the file, by the rules of set. A document means the\n"
    "      same each time: applied again, it has nothing to change. Where \"Name\"\n"
    "      and \"NameBytes\" disagree (the bytes do not read as the text), \"Name\"\n"
    "      is the edit; \"NameBytes\" alone, or with \"Name\" as its text, sets the\n"
    "      name's 18 bytes exactly. A document that gives platoon 60..69 and fleet\n"
    "      0..9 (one name in the file) two names is refused. The names dump adds\n"
    "      are passed over. Any other field\n"
    "      that differs (the header, a position) refuses the document for the\n"
    "      file; --only-editable writes the editable ones and prints the others\n"
    "      as \"skipped <table> <index> <field>: <file> -> <document>\".\n"
    "  backups FILE...\n"
    "      The editor's backups of each save, newest first, one line each, its\n"
    "      columns separated by a tab: the backup's path, when it was made (UTC,\n"
    "      \"2026-12-20T05:30:05Z\"), its size in bytes, and how many fields differ\n"
    "      from the save now. With several files, each line starts with its save's\n"
    "      name and \": \".\n"
    "  restore FILE [BACKUP] [--dry-run]\n"
    "      Puts a backup (the save's newest when none is named) back over the save,\n"
    "      as the editor's 「バックアップから戻す…」 does: the lines of diff FILE\n"
    "      BACKUP first, then the restore, which backs the save up first (so that\n"
    "      it can be undone with the backup it names) and writes only the bytes\n"
    "      that differ.\n"
    "      --dry-run prints the lines and writes nothing (status as diff's).\n"
    "\n"
    "set and apply load, change and save each file as the editor's\n"
    "\"データセーブ\" does: a backup before the first write, the rollback record,\n"
    "only the changed bytes, nothing written when nothing changes. They print a\n"
    "line per file, \"<n> fields written\" or \"nothing to change\"; --dry-run\n"
    "writes nothing and prints the lines diff would print between the file now\n"
    "and the file after. With several files, each line starts with the file's\n"
    "name and \": \". Examples:\n"
    "\n"
    "  vormel-save set ~/game/Save*.fts 'Ms[*].Exp=1999'\n"
    "\n"
    "  vormel-save dump S.fts | jq '.ItemCounts[2]=99' | vormel-save apply S.fts -\n"
    "\n"
    "  vormel-save set Save01.fts 'Platoon[12].Name=第三小隊' --dry-run\n"
    "\n"
    "Platoons 60..69 and fleets 0..9 are the same records of the file: a finding\n"
    "or a difference in their shared bytes shows in both tables.\n"
    "\n"
    "Only regular files (or links to them) are read; a folder, a FIFO or a device\n"
    "is refused at once. File names are taken byte for byte as given, and a\n"
    "save in a folder whose name is not UTF-8 is written as the editor writes it.\n"
    "\n"
    "Messages go to the standard error in Japanese, each line starting with\n"
    "\"vormel-save: \"; the reports' lines on the standard output keep the words\n"
    "above (\"1 field written\", \"nothing to change\", diff's and check's lines).\n"
    "\n"
    "Exit status: 0 nothing found / the saves are equal / written, nothing to\n"
    "change or restored, 1 findings / the saves differ, 2 a file cannot be read,\n"
    "written or restored, the output cannot be written completely, or the command\n"
    "line is wrong, 3 a refused assignment or document. With several files, the\n"
    "worst of their statuses. A reader that closes the output early\n"
    "(vormel-save dump ... | head) ends a report quietly, as it ends cat; set\n"
    "and apply still do every file.";

// A closed pipe then fails the output's write (EPIPE) instead of ending the
// program, which goes on with its files; reports keep the system's default
// and end as cat does.
void IgnoreBrokenPipe() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// A write past the file-size limit (ulimit -f) then fails with EFBIG, which
// the command reports with its reason (and a temporary backup cut off there
// is removed), instead of ending the program without a word.
void IgnoreFileSizeLimitSignal() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// The files that the command line's file arguments name: on Windows, where
// no shell did it, with their wildcards expanded first.
std::vector<FileName> FileNamesOf(const QStringList& arguments) {
#ifdef Q_OS_WIN
    const QStringList expanded = ExpandWildcards(arguments);
#else
    const QStringList& expanded = arguments;
#endif
    std::vector<FileName> files;
    for (const QString& argument : expanded) {
        files.push_back(FileNameOf(argument));
    }
    return files;
}

// The message of a command line that is wrong, with where to read how it
// goes.
int UsageError(TextOutput& out, TextOutput& err, const QString& message) {
    Say(out, err, message + QStringLiteral("\n使い方は vormel-save --help で表示されます。"));
    return SaveReport::kFailed;
}

const QString kCommandList =
    QStringLiteral("dump, check, diff, set, apply, backups, restore のどれかです");

// The parser's error in the program's words: an unknown option, or an option
// without its value or with one it does not take.
QString ParserError(const QCommandLineParser& parser) {
    if (!parser.unknownOptionNames().isEmpty()) {
        return QStringLiteral("「%1」というオプションはありません"
                              "（「-」で始まる名前のファイルは ./ を付けて指定してください）")
            .arg(parser.unknownOptionNames().join(QStringLiteral("」「")));
    }
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression unexpected(
        QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    const QString text = parser.errorText();
    if (const QRegularExpressionMatch m = missing.match(text); m.hasMatch()) {
        return QStringLiteral("%1 の後に値がありません").arg(m.captured(1));
    }
    if (const QRegularExpressionMatch m = unexpected.match(text); m.hasMatch()) {
        return QStringLiteral("%1 は値を取りません").arg(m.captured(1));
    }
    return text;
}

// What a command line asks for: the command with its files, and the table of
// --table.
struct Request {
    QStringList Args;
    std::optional<QString> Table;
    EditCommands::Options Edit;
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

// set FILE... ASSIGNMENT..., apply FILE... EDITS.json. They write saves:
// a reader that closes the output early does not end them half-way.
int RunEdit(const QString& command, const QStringList& args, const EditCommands::Options& options,
            TextOutput& out, TextOutput& err) {
    // The files, then set's assignments or apply's document. Only the files'
    // names are patterns: "Ms[*].Exp=1999" is no file name to match.
    QStringList fileArguments;
    QStringList rest;
    if (command == QLatin1String("set")) {
        const auto first = std::find_if(args.begin(), args.end(), FieldEdits::LooksLikeAssignment);
        fileArguments = QStringList(args.begin(), first);
        rest = QStringList(first, args.end());
    } else if (args.size() >= 2) {
        fileArguments = args.first(args.size() - 1);
        rest = {args.last()};
    }
    if (fileArguments.isEmpty() || rest.isEmpty()) {
        return UsageError(out, err,
                          command == QLatin1String("set")
                              ? QStringLiteral("set にはファイルを一つ以上、続けて代入を一つ以上"
                                               "指定してください（例: Ms[5].Ap=9999）")
                              : QStringLiteral("apply にはファイルを一つ以上、続けて編集内容の "
                                               "JSON ファイルを指定してください"));
    }
    const std::vector<FileName> files = FileNamesOf(fileArguments);
    IgnoreBrokenPipe();
    if (command == QLatin1String("set")) {
        return EditCommands::Set(files, rest, options, out, err);
    }
    return EditCommands::Apply(files, FileNameOf(rest.first()), options, out, err);
}

// Parses a command line with options into request. Returns the exit status
// when the command line is done with here: help, the version, or an error.
std::optional<int> ParseOptions(int& argc, char** argv, const QStringList& arguments,
                                Request& request, TextOutput& out, TextOutput& err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    // "-x.fts" is one unknown option, not five; the help has no Qt options to
    // add (no --help-all), so both options are the program's own.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Displays this help."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Displays the version."));
    parser.addOptions({helpOption, versionOption});
    const QCommandLineOption tableOption(
        QStringLiteral("table"),
        QStringLiteral("dump only this table: ms, battleship, platoon or fleet."),
        QStringLiteral("table"));
    parser.addOption(tableOption);
    const QCommandLineOption dryRunOption(
        QStringLiteral("dry-run"),
        QStringLiteral("set, apply, restore: write nothing, print what would change."));
    const QCommandLineOption clampOption(
        QStringLiteral("clamp"),
        QStringLiteral("set, apply: clamp numbers as the editor does instead of refusing them."));
    const QCommandLineOption onlyEditableOption(
        QStringLiteral("only-editable"),
        QStringLiteral("apply: write the editable fields, skip the others."));
    parser.addOptions({dryRunOption, clampOption, onlyEditableOption});
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("dump, check, diff, set, apply, backups or restore."),
        QStringLiteral("command"));
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("the save files of dump, check, set, apply and backups, the two save files "
                       "of diff, or the save and the backup of restore; then set's assignments, "
                       "or apply's EDITS.json."),
        QStringLiteral("FILE..."));

    if (!parser.parse(arguments)) {
        return UsageError(out, err, ParserError(parser));
    }
    if (const QStringList tables = parser.values(tableOption); tables.size() > 1) {
        return UsageError(out, err,
                          QStringLiteral("--table は一度だけ指定できます（%1 が指定されています）")
                              .arg(tables.join(QStringLiteral("、"))));
    }
    // Help and version go through out like every report, so that a failed
    // write of them shows too.
    if (parser.isSet(helpOption)) {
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
    request.Edit.DryRun = parser.isSet(dryRunOption);
    request.Edit.Clamp = parser.isSet(clampOption);
    request.Edit.OnlyEditable = parser.isSet(onlyEditableOption);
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
        return UsageError(out, err, QStringLiteral("コマンドがありません（%1）").arg(kCommandList));
    }
    const QString command = args.first();
    const bool edits = command == QLatin1String("set") || command == QLatin1String("apply");
    const QStringList commands = {QStringLiteral("dump"),   QStringLiteral("check"),
                                  QStringLiteral("diff"),   QStringLiteral("set"),
                                  QStringLiteral("apply"),  QStringLiteral("backups"),
                                  QStringLiteral("restore")};
    if (!commands.contains(command)) {
        return UsageError(
            out, err,
            QStringLiteral("コマンド「%1」はありません（%2）").arg(command, kCommandList));
    }
    const EditCommands::Options& options = request.Edit;
    if (options.DryRun && !edits && command != QLatin1String("restore")) {
        return UsageError(out, err,
                          QStringLiteral("--dry-run は set, apply, restore だけのオプションです"));
    }
    if (options.Clamp && !edits) {
        return UsageError(out, err, QStringLiteral("--clamp は set, apply だけのオプションです"));
    }
    if (options.OnlyEditable && command != QLatin1String("apply")) {
        return UsageError(out, err,
                          QStringLiteral("--only-editable は apply だけのオプションです"));
    }
    if (edits) {
        return RunEdit(command, args.mid(1), options, out, err);
    }
    const std::vector<FileName> files = FileNamesOf(args.mid(1));
    if (command == QLatin1String("restore") && (files.empty() || files.size() > 2)) {
        return UsageError(out, err,
                          QStringLiteral("restore にはセーブファイルを一つと、"
                                         "バックアップを一つまで指定してください"));
    }
    if (command == QLatin1String("diff") && files.size() != 2) {
        return UsageError(out, err,
                          QStringLiteral("diff にはファイルを二つ指定してください（%1 個あります）")
                              .arg(files.size()));
    }
    if (files.empty()) {
        return UsageError(out, err,
                          QStringLiteral("%1 にはファイルを一つ以上指定してください").arg(command));
    }
    if (request.Table && command != QLatin1String("dump")) {
        return UsageError(out, err, QStringLiteral("--table は dump だけのオプションです"));
    }

    if (command == QLatin1String("dump")) {
        const QString table = request.Table.value_or(QString());
        if (request.Table && !SaveReport::TableNames().contains(table)) {
            return UsageError(out, err, SaveReport::UnknownTableMessage(table));
        }
        return SaveReport::Dump(files, table, out, err);
    }
    if (command == QLatin1String("backups")) {
        return BackupCommands::Backups(files, out, err);
    }
    if (command == QLatin1String("restore")) {
        const std::optional<FileName> backup =
            files.size() == 2 ? std::optional<FileName>(files[1]) : std::nullopt;
        return BackupCommands::Restore(files[0], backup, options.DryRun, out, err);
    }
    if (command == QLatin1String("check")) {
        return SaveReport::Check(files, out, err);
    }
    return SaveReport::Diff(files[0], files[1], out, err);
}

// Runs the command line with its report on standard output. A report that
// cannot be written completely (a full disk, a file-size limit, a closed
// output) ends in status 2 with the reason on standard error, whatever the
// command found. A reader that closed the pipe wanted no more: that ends the
// output quietly.
int RunToStandardOutput(int& argc, char** argv) {
    TextOutput err(TextOutput::kStandardError);
    TextOutput out(TextOutput::kStandardOutput);
    const int status = Run(argc, argv, CommandLineArguments(argc, argv), out, err);
    if (!out.Flush() && !out.ReaderClosed()) {
        Say(out, err,
            QStringLiteral("出力を最後まで書き込めませんでした。\n理由：%1").arg(out.ErrorText()));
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
    IgnoreFileSizeLimitSignal();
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
        Say(err, err,
            QStringLiteral("予期しないエラーです: %1").arg(QString::fromUtf8(error.what())));
        return SaveReport::kFailed;
    }
}
