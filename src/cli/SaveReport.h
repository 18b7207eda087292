// The three reports of vormel-save, the editor's command-line companion: a
// JSON dump of every field of a save, a check of its stored codes and
// indices, and a field-by-field comparison of two saves. None of them writes
// a file.
#pragma once

#include "cli/InputFile.h"
#include "cli/TextOutput.h"
#include "format/SaveImage.h"
#include "save/OpenSave.h"
#include "save/SaveMessages.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace SaveReport {

// Exit statuses of the commands.
inline constexpr int kNothingFound = 0; // check: no finding; diff: the saves are equal
inline constexpr int kFound = 1;        // check: findings; diff: the saves differ
inline constexpr int kFailed = 2;       // a file could not be read, the output could not be
                                        // written completely, or the command line is wrong

// The table names that dump accepts for --table: "ms", "battleship",
// "platoon", "fleet".
QStringList TableNames();
// The message that refuses a table --table does not know.
QString UnknownTableMessage(const QString& table);

// Every field of the save as the UTF-8 text of a JSON object, laid out as
// QJsonDocument::Indented lays it out, ending with a newline: "header",
// "ItemCounts", "Ms", "Battleship", "Platoon", "Fleet". With a table name of
// TableNames(), only that table's key.
QByteArray DumpJson(const SaveData& save, const QString& table = QString());

// One line per stored code or index that the game's tables do not know,
// as "<table> <index> <field> <value>: <reason>". Empty platoon slots
// (HomeShip 255) and empty fleet slots (ShipNo -1) are not looked into.
QStringList CheckFindings(const SaveData& save);

// The fields that differ between two saves, as
// "<table> <index> <field>: <value in A> -> <value in B>".
QStringList FieldDiffLines(const SaveData& a, const SaveData& b);

// diff compares the bytes of two files in pieces of this many bytes, so that
// it holds no more than two pieces of them at a time, however long they are.
// Each file's layout is read into its piece first, so a piece holds it.
inline constexpr qint64 kDiffPieceSize = 32 * 1024;

// The commands. They read their files through InputFile, write their report
// to out and any error to err, and return their exit status. dump writes one
// JSON document per file; check writes the findings of each file, each line
// after the file's name and ": " when there are several; a file that cannot
// be read gives its message on err, and the other files are still reported.
// The status is the worst of the files' statuses.
int Dump(const std::vector<FileName>& files, const QString& table, TextOutput& out,
         TextOutput& err);
int Check(const std::vector<FileName>& files, TextOutput& out, TextOutput& err);
// The fields that differ (FieldDiffLines), then the byte ranges outside the
// fields that differ, as "bytes <first>..<last> differ", then
// "length <a> -> <b>" when the lengths differ.
int Diff(const FileName& a, const FileName& b, TextOutput& out, TextOutput& err);

} // namespace SaveReport
