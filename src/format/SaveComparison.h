// What differs between two save files: the fields, record by record, and the
// bytes outside every field. vormel-save's diff and the restore of a backup
// both compare through it and word the differences each their own way.
#pragma once

#include "bytes/ByteSpan.h"
#include "format/SaveData.h"
#include "format/SaveFields.h"

#include <QtGlobal>
#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

// The tables in the order a comparison lists them.
inline constexpr std::array kComparedTables = {SaveTable::Header,  SaveTable::Items,
                                               SaveTable::Ms,      SaveTable::Battleship,
                                               SaveTable::Platoon, SaveTable::Fleet};

// One field of one record that differs between two saves.
struct FieldDifference {
    const SaveField* Field;
    int Index; // the record; 0 for the header's one record
    // A name whose texts are equal while its stored bytes differ (a name
    // whose texts differ is a difference of its text).
    bool NameBytesOnly = false;
};

// The fields that differ between a and b: table by table in the order of
// kComparedTables, record by record, each record's fields in file order,
// compared as they are stored. Platoons 60..69 and fleets 0..9 are the same
// records of the file: a difference in their shared bytes shows in both.
std::vector<FieldDifference> FieldDifferences(const SaveData& a, const SaveData& b);

// Whether a field of the save layout covers the byte at this offset.
bool IsFieldByte(std::size_t offset);

// Reads the next piece of both files at offset, count bytes each, into the
// pieces given to ForEachStrayRun.
using ReadPieces = std::function<void(qint64 offset, qint64 count)>;

// Finds the runs of bytes outside every field that differ between two files
// in their first common bytes, reading them piece by piece through read into
// pieceA and pieceB (of one size), so that files of any length take no more
// memory than the pieces. Calls found with each run in file order.
void ForEachStrayRun(qint64 common, std::span<char> pieceA, std::span<char> pieceB,
                     const ReadPieces& read, const std::function<void(const ByteSpan&)>& found);
