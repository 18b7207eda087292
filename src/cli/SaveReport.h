// The three reports of vormel-save, the editor's command-line companion: a
// JSON dump of every field of a save, a check of its stored codes and
// indices, and a field-by-field comparison of two saves. None of them writes
// a file.
#pragma once

#include "LoadedSave.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace SaveReport {

// Exit statuses of the commands.
inline constexpr int kNothingFound = 0; // check: no finding; diff: the saves are equal
inline constexpr int kFound = 1;        // check: findings; diff: the saves differ
inline constexpr int kFailed = 2;       // a file could not be read, or the command line is wrong

// The table names that dump accepts for --table: "ms", "battleship",
// "platoon", "fleet".
QStringList TableNames();

// Every field of the save as a JSON object: "header", "ItemCounts", "Ms",
// "Battleship", "Platoon", "Fleet". With a table name of TableNames(), only
// that table's key.
QJsonObject DumpJson(const SaveData& save, const QString& table = QString());

// One line per stored code or index that the game's tables do not know,
// as "<table> <index> <field> <value>: <reason>". Empty platoon slots
// (HomeShip 255) and empty fleet slots (ShipNo -1) are not looked into.
QStringList CheckFindings(const SaveData& save);

// The fields that differ between two saves, as
// "<table> <index> <field>: <value in A> -> <value in B>", then the byte
// ranges outside the fields that differ, as "bytes <first>..<last> differ",
// then "length <a> -> <b>" when the lengths differ. bytesA and bytesB are the
// whole files that a and b were read from.
QStringList DiffLines(const SaveData& a, const QByteArray& bytesA, const SaveData& b,
                      const QByteArray& bytesB);

// Whether a field of the save layout covers the byte at this offset.
bool IsFieldByte(std::size_t offset);

// The commands. Each reads its files through ReadSave (LoadedSave is
// overwritten), writes its report to out and any error to err, and returns
// its exit status.
int Dump(const QString& path, const QString& table, QTextStream& out, QTextStream& err);
int Check(const QString& path, QTextStream& out, QTextStream& err);
int Diff(const QString& pathA, const QString& pathB, QTextStream& out, QTextStream& err);

} // namespace SaveReport
