// LoadedSave: the one in-memory copy of the open save file, shared by every
// screen, and the two operations that fill it from the file and write its
// editable part back.
#pragma once

#include "save/ByteSpan.h"
#include "save/InPlaceWrite.h"
#include "save/KnownFile.h"
#include "save/SaveData.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

extern SaveData LoadedSave;

// What a load does with the rollback record of a write into the file that
// was cut off: the editor recovers the file (see RollbackRecord.h); a tool
// that never writes leaves file and record as they are.
enum class PendingRecord { Recover, Leave };

// Fills LoadedSave from the file named by SavePath, with one read of the file,
// after recovering from a write that was cut off (LoadedFile.LoadNotice then
// says what was done). Every member but SavePath and RecordCursor takes a new
// value, and LoadedFile knows the file as read. Raises SaveFileError
// (LoadedSave and LoadedFile unchanged) when the file cannot be read or is
// shorter than the save layout.
void ReadSave(PendingRecord pending = PendingRecord::Recover);

// Writes the fields of LoadedSave that the user changed (item counts,
// battleship and MS fields, names: those that differ from what LoadedFile
// knows) into the file named by SavePath, through WriteInPlace; a field not
// changed keeps what the file holds now, and LoadedSave takes that value.
// Nothing changed: no file is touched. When the file changed since the editor
// last knew it, confirm decides first (true writes the changed fields only).
// The result is the message to show after the save went ahead: the backup
// before the first write since the load could not be made, or something in
// the place of the rollback record's file was set aside
// (InPlaceResult::Messages). Raises
// SaveFileError when it cannot save; the file is then as it was before, as
// far as the file system lets it be put back.
// words end its messages of a failed write (the editor's, or another
// program's: vormel-save keeps no edits to save again).
std::optional<QString> WriteSave(const ConfirmChangedFile& confirm = {},
                                 const OperationWords& words = kSaveWords);

// Whether LoadedSave holds edits that the file has not: a field a save
// writes differs from what the editor last knew of the file. Never when
// nothing is loaded.
bool HasUnsavedEdits();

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

// Renames platoon (or fleet) entry index: the text is fitted to 18
// characters. Platoon entries 60..69 and fleet entries 0..9 are one record in
// the file, so both views take the new name. A text with characters that
// code page 932 cannot encode changes nothing; the result lists every one of
// them (ShiftJis::Unencodable), and is empty when the name was taken.
std::vector<char32_t> RenamePlatoon(int index, const QString& text);
std::vector<char32_t> RenameFleet(int index, const QString& text);
