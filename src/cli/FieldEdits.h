// The changes that vormel-save's set and apply make to a save, named as dump
// names the fields, each value held to the rule of the editor that changes
// the field: the number boxes' ranges and clamps, the type catalogues' codes,
// the names' fitting to 18 characters in code page 932.
#pragma once

#include "catalogues/EditableFields.h"
#include "format/SaveLayout.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace FieldEdits {

// One change: a field of one record, or of every record that holds something
// ([*]), to a value that has passed the field's rule.
struct Change {
    const EditableField* Field = nullptr;
    int Index = 0;
    bool EveryRecord = false;
    QString Place;  // as the user wrote it: "Ms[5].Ap", "Ms[*].Exp"
    int Number = 0; // a number, or a type's code
    QString Name;   // a name's new text, before its fitting to 18 characters
    // What the user is told when the change is made: the characters of a
    // name that code page 932 stores as others (〜 as ～).
    QString Notice;
    // A name's 18 bytes as they are to be stored (apply's NameBytes).
    std::optional<std::array<std::uint8_t, SaveLayout::kNameSize>> NameBytes;
};

// A change, or the message that refuses it.
using Checked = std::variant<Change, QString>;

// Whether an argument of set is an assignment rather than a file: it holds
// "=", and no folder separator comes before the first one ("/", and "\" on
// Windows). A file whose name holds "=" is named with its folder: ./a=b.
// ParseAssignment refuses one that is not well formed.
bool LooksLikeAssignment(const QString& text);

// "Table[i].Field=value" or "ItemCounts[i]=value". A number outside its
// editor's range is refused, or with clamp clamped as the editor clamps it;
// a type is its code or its catalogue name.
Checked ParseAssignment(const QString& text, bool clamp);

// The change of record index of the field to a value of a JSON document:
// a number (a type's code) or a name's text.
Checked ChangeTo(const EditableField& field, int index, const QJsonValue& value, bool clamp);

// The place of record index of a field as set and apply name it:
// "Ms[5].Ap", "ItemCounts[2]".
QString PlaceOf(const SaveField& field, int index);

// Makes the changes to data, in order (a later change of a field wins).
// The messages of the changes that the file refuses: an empty MS or
// battleship slot named by its index (its editor stores nothing there), and
// two different names for one record that platoons 60..69 and fleets 0..9
// share. data is not to be written when there is one.
QStringList MakeChanges(SaveData& data, const std::vector<Change>& changes);

// The record that platoon view record i shares with fleet view record k,
// as the fleet's index k; none for a record that only one view has.
std::optional<int> SharedRecord(SaveTable table, int i);
// The message that refuses two different names for shared record fleet.
QString SharedNamesDifferMessage(int fleet);

// The fields that can be changed, for the messages that refuse another.
QString SettableFields();

} // namespace FieldEdits
