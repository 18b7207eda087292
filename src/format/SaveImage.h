// A save's first bytes (the save layout) and SaveData: parsing the fields
// out of them, putting the editable fields into them, and renaming platoons
// and fleets, whose names share records.
#pragma once

#include "bytes/ByteSpan.h"
#include "format/SaveData.h"

#include <QString>
#include <cstdint>
#include <vector>

// The bytes that a save may write (the owned fields of SaveFields.h), one
// span per field in file order: item counts, battleship and MS fields,
// platoon and fleet names.
const std::vector<ByteSpan>& EditableFieldSpans();

// Parses the fields of a save image of at least kMinFileSize bytes into data:
// the members that hold the file's fields, names decoded in their texts' own
// buffers where they have them. SavePath and RecordCursor stay as they are.
void ParseSaveImage(const std::uint8_t* image, SaveData& data);

// Puts the fields that a save writes into a save image of at least
// kMinFileSize bytes: item counts, battleship and MS fields, platoon names,
// then fleet names. No other byte changes.
void PutEditableFields(const SaveData& data, std::uint8_t* image);

// Renames platoon (or fleet) entry index of data: the text is fitted to 18
// characters. Platoon entries 60..69 and fleet entries 0..9 are one record in
// the file, so both views take the new name. A text with characters that
// code page 932 cannot encode changes nothing; the result lists every one of
// them (ShiftJis::Unencodable), and is empty when the name was taken.
std::vector<char32_t> RenamePlatoon(SaveData& data, int index, const QString& text);
std::vector<char32_t> RenameFleet(SaveData& data, int index, const QString& text);
