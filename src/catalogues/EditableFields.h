// The fields that the editors change (item counts, MS and battleship type,
// AP and EXP, platoon and fleet names), each with the kind of rule its
// editor applies to a new value, and which records an editor changes at all.
#pragma once

#include "format/SaveData.h"
#include "format/SaveFields.h"
#include "input/NumericInput.h"

#include <span>

enum class EditRule {
    Number,   // a number box: NumberRule gives what is kept and the clamp
    UnitType, // an entry of the unit-type catalogue: its own code is stored
    ShipType, // a ship type 0..11
    Name,     // a name: fitted to 18 characters, code page 932 only
};

struct EditableField {
    const SaveField* Field; // its entry in SaveFields()
    EditRule Rule;
    const Input::NumberRule* Numbers; // for EditRule::Number; else null
};

// The fields the editors change, in the order of their screens (Form3 to
// Form8).
std::span<const EditableField> EditableFields();

// The editable field of a SaveField, or null when no editor changes it.
const EditableField* EditableFieldOf(const SaveField& field);

// Whether record i of the table holds something that its editor changes:
// an MS or a battleship with a type (the editors store nothing into an empty
// slot), a platoon with a home ship, a fleet with a battleship. Every item
// count does.
bool HoldsRecord(SaveTable table, const SaveData& data, int i);
