// OpenSave: a save file open for editing, as a program holds it: its fields
// in memory (Data, with SavePath naming the file) and what the program knows
// of the file (Known). The screens keep one, LoadedSave; vormel-save and the
// tests make their own. ReadSave fills it from the file, WriteSave writes its
// editable part back.
#pragma once

#include "files/InPlaceWrite.h"
#include "format/SaveData.h"
#include "save/KnownFile.h"
#include "save/SaveMessages.h"

#include <QString>
#include <optional>
#include <vector>

struct OpenSave {
    SaveData Data;
    KnownFile Known;
};

// How a write into the save that known describes goes: asked about and
// bringing known up to date, never shorter than the save layout.
InPlaceOptions KnownSaveOptions(KnownFile& known);

// What a load does with the rollback record of a write into the file that
// was cut off: the editor recovers the file (see RollbackRecord.h); a tool
// that never writes leaves file and record as they are.
enum class PendingRecord { Recover, Leave };

// Fills save from the file named by save.Data.SavePath, with one read of the
// file, after recovering from a write that was cut off (save.Known.LoadNotice
// then says what was done). Every member of save.Data but SavePath and
// RecordCursor takes a new value, and save.Known knows the file as read.
// Raises SaveFileError (save unchanged) when the file cannot be read or is
// shorter than the save layout.
void ReadSave(OpenSave& save, PendingRecord pending = PendingRecord::Recover);

// Writes the fields of save.Data that the user changed (item counts,
// battleship and MS fields, names: those that differ from what save.Known
// knows) into the file named by SavePath, through WriteInPlace; a field not
// changed keeps what the file holds now, and save.Data takes that value.
// Nothing changed: no file is touched. When the file changed since the
// editor last knew it, confirm decides first (true writes the changed fields
// only). The result is the message to show after the save went ahead: the
// backup before the first write since the load could not be made, or
// something in the place of the rollback record's file was set aside, the
// change went into a file renamed away during the write (InPlaceResult::
// Messages; that one after 「やめる」 too). Raises SaveFileError when it cannot save; the
// file is then as it was before, as far as the file system lets it be put
// back.
// words end its messages of a failed write (the editor's, or another
// program's: vormel-save keeps no edits to save again).
std::optional<QString> WriteSave(OpenSave& save, const ConfirmChangedFile& confirm = {},
                                 const OperationWords& words = kSaveWords);

// What a look at the file found that another program (the game) wrote.
struct FollowResult {
    // The file holds the whole layout and was taken in: every field the user
    // has not changed holds the file's value now. False: the file could not
    // be read, or is shorter than the layout (being written); nothing changed.
    bool Taken = false;
    // The fields (one span each, in file order) that the user changed and the
    // file now holds a third value in: the user's value stays, and a save
    // asks first, as for any file changed since the load.
    std::vector<ByteSpan> BothChanged;
};

// Takes in what another program wrote into the file named by SavePath since
// the editor last knew it: the fields the user has not changed (all of the
// header, the positions and states) take the file's values, and what the
// editor knows of the file follows it; the fields the user changed keep the
// user's values and stay unsaved. Never recovers a rollback record, and never
// raises: a file that cannot be read changes nothing.
FollowResult FollowFile(OpenSave& save);

// The fields (one span each, in file order) that the user changed and that
// the file named by SavePath now holds a third value in, as FollowFile finds
// them; none when the file cannot be read whole.
std::vector<ByteSpan> FieldsChangedByBoth(const OpenSave& save);

// Whether save.Data holds edits that the file has not: a field a save writes
// differs from what the editor last knew of the file. Never when nothing is
// loaded.
bool HasUnsavedEdits(const OpenSave& save);
