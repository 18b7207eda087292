// The rollback record of a write into a save file: before the first byte of
// a save or a scenario change reaches the file, the file's full path, its
// length and, for each stretch about to be written, the bytes on disk and the
// bytes to come go into a record file in the editor's data folder; the record
// is cleared once the save is written and flushed. A record found when the save is
// next loaded tells of a write that was cut off (the program killed, the
// power gone), and holds what is needed to put the file back.
#pragma once

#include "save/Messages.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// The folder of the records: "rollback" in the editor's data folder. The
// command-line tool finds the editor's records there as well.
QString RecordFolder();
// Tests point the records elsewhere; empty means the usual folder.
extern QString RecordFolderOverride;

// The record of the save file at savePath, whether or not it exists.
QString RecordPath(const QString& savePath);

// One stretch of the save, at Offset: its bytes on disk before the write
// and the bytes the write puts there (as many).
struct RecordedSpan {
    qint64 Offset = 0;
    QByteArray Old;
    QByteArray New;
};

class BinaryFile;

// The record of one write into the save file at savePath, a file of length
// bytes that the write leaves newLength bytes long: made durable before the write's first byte,
// cleared once the write is complete on the disk or wholly put back. A record that is never cleared
// (the program killed, the power gone) is found by the next load.
//
// Each save keeps one record file, written in place: once it is there, a
// record costs one write and one flush of its data, where a new file would
// cost flushes of its folder as well. The first record of a save creates the
// file empty and flushes its folder first.
class RollbackRecord {
public:
    // Writes the record and makes it durable before it returns. Its writes go
    // through the fault seam. Raises SaveFileError naming the record when it
    // cannot; the record then tells of nothing.
    RollbackRecord(const QString& savePath, qint64 length, qint64 newLength,
                   const std::vector<RecordedSpan>& spans);
    RollbackRecord(const RollbackRecord&) = delete;
    RollbackRecord& operator=(const RollbackRecord&) = delete;
    ~RollbackRecord();

    // The write is complete on the disk (or wholly put back): the record
    // tells of nothing any more. Never fails: a record left as it was tells
    // of a write whose stretches all hold their new bytes (or all their old
    // ones), which the next load clears.
    void Clear();

private:
    std::unique_ptr<BinaryFile> File_;
};

// Before the save file at savePath is loaded: when a record of it is
// pending, puts the recorded old bytes and length back where the write was
// cut off (every recorded stretch holds its old or its new bytes, the file
// its old or its new length), or keeps the new bytes where every stretch
// and the length hold them, and removes the record. Where the
// file holds other bytes or another length (the game wrote it since), or the
// record cannot be read, leaves the file alone and sets the record aside
// under another name. The result is the notice for the user, none when
// there was nothing to tell. Raises SaveFileError when the old bytes cannot
// be put back; the record then stays for the next load.
std::optional<QString> RecoverInterruptedWrite(const QString& savePath);

// The path of the save's record where it tells of a write (or cannot be
// read), or nothing: for tools that report the record and leave it.
std::optional<QString> PendingRollbackRecord(const QString& savePath);
