/*
 * Builds one table that ties save fields to the rule for a new value, and answers lookups in it.
 * The entries point at the SaveField objects of SaveFields() instead of copying them, which lets a
 * field be recognised by its address. HoldsRecord does not use the table: it reads a marker in the
 * loaded data.
 */
#include "catalogues/EditableFields.h"

#include "catalogues/StatusWords.h"

#include <algorithm>
#include <vector>

namespace {

// The pair must exist in SaveFields(), because the search result is dereferenced without comparing
// it with the end.
const SaveField& FieldNamed(SaveTable table, std::string_view name) {
    const auto fields = SaveFields();
    return *std::find_if(fields.begin(), fields.end(),
                         [&](const SaveField& f) { return f.Table == table && f.Name == name; });
}

std::vector<EditableField> MakeEditableFields() {
    using enum SaveTable;
    // The rule's address is kept, so it must be an object that outlives the table, not a
    // temporary.
    const auto number = [](SaveTable table, std::string_view name, const Input::NumberRule& rule) {
        return EditableField{&FieldNamed(table, name), EditRule::Number, &rule};
    };
    const auto other = [](SaveTable table, std::string_view name, EditRule rule) {
        return EditableField{&FieldNamed(table, name), rule, nullptr};
    };
    std::vector<EditableField> fields = {
        number(Items, "ItemCounts", Input::kItemCountRule),
        other(Ms, "UnitType", EditRule::UnitType),
        number(Ms, "Ap", Input::kApRule),
        number(Ms, "Exp", Input::kExpRule),
        other(Battleship, "ShipType", EditRule::ShipType),
        number(Battleship, "Ap", Input::kApRule),
        number(Battleship, "Exp", Input::kExpRule),
        other(Platoon, "Name", EditRule::Name),
        other(Fleet, "Name", EditRule::Name),
    };
    return fields;
}

} // namespace

std::span<const EditableField> EditableFields() {
    // Built on the first call and kept until the program ends, so spans and entry pointers stay
    // valid.
    static const std::vector<EditableField> fields = MakeEditableFields();
    return fields;
}

const EditableField* EditableFieldOf(const SaveField& field) {
    for (const EditableField& editable : EditableFields()) {
        // Compares addresses: a copy of a SaveField finds nothing.
        if (editable.Field == &field) {
            return &editable;
        }
    }
    return nullptr;
}

bool HoldsRecord(SaveTable table, const SaveData& data, int i) {
    const auto at = static_cast<std::size_t>(i);
    switch (table) {
    case SaveTable::Ms:
        return data.Ms.UnitType[at] != kEmptySlot;
    case SaveTable::Battleship:
        return data.Battleship.ShipType[at] != kEmptySlot;
    case SaveTable::Platoon:
        return data.Platoon.HomeShip[at] != kEmptySlot;
    case SaveTable::Fleet:
        return data.Fleet.ShipNo[at] != kNoFleet;
    case SaveTable::Header:
    case SaveTable::Items:
        return true;
    }
    return true;
}
