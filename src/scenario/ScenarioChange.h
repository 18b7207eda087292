// Scenario change and snapshot capture: the two operations that move the
// scenario regions between a save file and a scenario snapshot file.
#pragma once

#include "bytes/ByteSpan.h"
#include "catalogues/ScenarioCatalogue.h"
#include "save/OpenSave.h"

#include <QDir>
#include <QString>
#include <optional>
#include <vector>

// The bytes a change writes: both regions, the code and the turn count, and
// for the scenarios with a start position (placed) the placed fleet and
// platoon fields. One span per field (a region is one), in file order:
// fields that touch stay apart, so that a write covers only the fields that
// change.
const std::vector<ByteSpan>& ScenarioChangeSpans(bool placed);

// Switches the save file named by save.Data.SavePath to the scenario of the
// entry, in place and at once: the entry's snapshot file (its bare name, in
// snapshotFolder) gives both scenario regions, the code and a turn count of 0
// go into the header, and for the scenarios with a start position every
// fleet and platoon is placed there (fleets not yet acted, platoons aboard
// their home ship) with a turn count of 1.
//
// Both files are checked before anything is written. Afterwards save.Data
// holds what the change wrote (header, MS record 0's platoon byte, and the
// placed positions, states and boarding bytes); every other member, unsaved
// edits included, is kept.
//
// The change is built over the save's bytes as they are on disk now. When
// the save changed since the editor last knew it (the game may have saved
// meanwhile), confirm decides first whether to write; false writes nothing
// and changes nothing.
//
// Before its first write since the save was loaded it backs the save up; the
// result is the message to show after the change went ahead: that backup
// could not be made, or something in the place of the rollback record's
// file was set aside (InPlaceResult::Messages).
//
// Raises SaveFileError with a message naming the file and the reason when a
// file is missing or short, or when reading or writing fails; a write that
// fails part-way is undone as far as the file system allows, the message says
// whether the file is as it was, and save is unchanged.
std::optional<QString> ChangeScenario(OpenSave& save, const ScenarioEntry& entry,
                                      const QDir& snapshotFolder,
                                      const ConfirmChangedFile& confirm = {});

// Builds the scenario snapshot file at snapshotPath from the two regions of
// the save file at sourceSavePath. The snapshot is replaced as a whole: a
// failure leaves an existing snapshot as it was and creates no file. Nothing
// is written to the source, and no save in memory is read or changed.
// Raises SaveFileError with a message naming the file and the reason.
void CaptureSnapshot(const QString& sourceSavePath, const QString& snapshotPath);
