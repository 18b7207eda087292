// Putting a save back from one of its backups: what the restore would
// change in the file as it is now, and the restore itself, which writes
// through the same in-place write as a save and backs the file up first, so
// that a restore can itself be undone.
#pragma once

#include "files/BinaryFile.h"
#include "format/SaveComparison.h"
#include "format/SaveData.h"

#include <QString>
#include <optional>
#include <vector>

// What differs between the save as it is now and a backup of it: the
// fields (where both files hold every field of the save), the runs of
// differing bytes outside them, and the lengths.
struct BackupComparison {
    qint64 SaveLength = 0;
    qint64 BackupLength = 0;
    // Both files hold the save layout, and the fields were compared.
    bool FieldsCompared = false;
    SaveData Save;   // the save's fields now, where compared
    SaveData Backup; // the backup's
    std::vector<FieldDifference> Fields;
    // The runs of differing bytes outside the fields in the bytes the two
    // files have in common: how many, and the first kKeptStrayRuns of them.
    qint64 StrayRunCount = 0;
    std::vector<ByteSpan> FirstStrayRuns;

    static constexpr std::size_t kKeptStrayRuns = 10;

    // The save already holds the backup's bytes.
    bool Equal() const {
        return SaveLength == BackupLength && Fields.empty() && StrayRunCount == 0;
    }
};

// Compares the save at savePath with the backup at backupPath, reading both
// piece by piece; a save shorter than the layout is compared byte by byte
// only. Raises SaveFileError naming the file that cannot be read.
BackupComparison CompareWithBackup(const QString& savePath, const QString& backupPath);

// Whether a file of this many bytes can be put back over a save: it holds
// every field of the save, and is no longer than a backup may be.
bool IsRestorableLength(qint64 length);

// Whether no file has the save's name (the folder above it is there): the
// restore then makes the save anew.
bool IsSaveGone(const QString& savePath);

// What a restore did.
struct RestoreResult {
    // The backup of the file as it was; none when the save already held the
    // backup's bytes and nothing was written, or was gone and made anew.
    std::optional<QString> Undo;
    // The save was gone, and is made anew from the backup.
    bool Created = false;
    // What the user is to be told of the rollback record besides
    // (InPlaceResult::Messages: the record's notice, a file renamed over the
    // save during the restore).
    std::optional<QString> Notice;
};

// Puts the bytes of the backup at backupPath over the save at savePath, in
// place: a backup of the save as it is now is made first (a restore is
// never made without one, so it can be undone), then only the bytes that
// differ are written, under the rollback record, and a backup of another
// length gives the save its length; a save cut shorter than the layout, or
// damaged, is restored the same way. Raises SaveFileError when it cannot
// restore; the save is then as it was, as far as the file system lets it be
// put back.
//
// A save that is gone (IsSaveGone) is made anew, the one time the editor
// makes a save file, at the user's explicit word: the backup is copied into
// a temporary file beside it, flushed, renamed to the save's name only where
// no file has taken it meanwhile, and the folder flushed. Cut off at any
// point, there is either no save or the whole backup under its name (and at
// most a temporary file, which the next such restore removes).
RestoreResult RestoreFromBackup(const QString& savePath, const QString& backupPath);
