/*
 * Moves fields between a raw save image and SaveData by walking the SaveFields list, and renames
 * platoons and fleets so that both views of a shared record stay equal.
 */
#include "format/SaveImage.h"

#include "format/SaveFields.h"
#include "format/ShiftJis.h"

using namespace SaveLayout;

const std::vector<ByteSpan>& EditableFieldSpans() {
    static const std::vector<ByteSpan> spans =
        FieldSpans([](const SaveField& field) { return field.Owned; });
    return spans;
}

void ParseSaveImage(const std::uint8_t* image, SaveData& data) {
    for (const SaveField& field : SaveFields()) {
        ReadField(field, image, data);
    }
}

void PutEditableFields(const SaveData& data, std::uint8_t* image) {
    // In the table's order: platoon names before fleet names, so that where
    // the two tables share a record, the fleet's name is the one that stays.
    for (const SaveField& field : SaveFields()) {
        if (field.Owned) {
            WriteField(field, data, image);
        }
    }
}

namespace {

// Checks the whole text before storing anything, so a refused text leaves both names as they were.
// An empty result means the name was stored.
std::vector<char32_t> Rename(Name18& name, Name18* twin, const QString& text) {
    std::vector<char32_t> refused = ShiftJis::Unencodable(text);
    if (!refused.empty()) {
        return refused;
    }
    name.SetText(FitText(text, static_cast<int>(kNameSize)));
    if (twin != nullptr) {
        *twin = name;
    }
    return refused;
}

} // namespace

std::vector<char32_t> RenamePlatoon(SaveData& data, int index, const QString& text) {
    // Platoon 63 gives fleet 3, whose name is the same bytes in the file; platoon 59 gives -1 and
    // has no twin.
    const int fleet = index - kFirstSharedPlatoon;
    Name18* twin = fleet >= 0 && fleet < kSharedRecordCount ? &data.Fleet.Name[fleet] : nullptr;
    return Rename(data.Platoon.Name[index], twin, text);
}

std::vector<char32_t> RenameFleet(SaveData& data, int index, const QString& text) {
    // The reverse mapping: fleet 3 pairs with platoon 63, fleet 10 with none.
    Name18* twin =
        index < kSharedRecordCount ? &data.Platoon.Name[kFirstSharedPlatoon + index] : nullptr;
    return Rename(data.Fleet.Name[index], twin, text);
}
