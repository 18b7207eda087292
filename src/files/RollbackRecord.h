// The rollback record of a write into a save file: before the first byte of
// a save or a scenario change reaches the file, the file's identity, the
// path it was reached by, its length and, for each stretch about to be written, the bytes on disk
// and the bytes to come go into a record file in the editor's data folder; the record is cleared
// once the save is written and flushed. A record found when the save is next loaded tells of a
// write that was cut off (the program killed, the power gone), and holds what is needed to put the
// file back.
#pragma once

#include "files/Backup.h"
#include "files/BinaryFile.h"
#include "files/FileIdentity.h"
#include "files/Messages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The folder of the records: "rollback" in the editor's data folder
// (EditorDataFolder), or the test seam's; empty where the user has none. The command-line tool
// finds the editor's records there as well.
QString RecordFolder();

// The record of the file the path names now, named by the file's identity
// (FileIdentity), so that every path to one file finds the same record;
// empty where there is no such file or no record folder.
QString RecordPath(const QString& savePath);

// One stretch of the save, at Offset: its bytes on disk before the write
// and the bytes the write puts there (as many).
struct RecordedSpan {
    qint64 Offset = 0;
    QByteArray Old;
    QByteArray New;
};

// What a record tells: the save's identity, the path the write went
// through (for messages), which write it was, whether a load began to put
// its old bytes back, the save's length before and after the write and the
// stretches (where a stretch lies past one of the lengths, zeros stand for
// the bytes not there).
struct RecordContents {
    FileIdentity Identity;
    QString Path;
    RecordedWrite Write = RecordedWrite::Save;
    bool PutBackBegun = false;
    qint64 Length = 0;
    qint64 NewLength = 0;
    std::vector<RecordedSpan> Spans;
};

// The longest record there can be: its header with the longest path, and
// each byte of the longest file a write covers (a whole backup put back,
// which is longer than any save's layout) once as old and once as new, with a stretch's header for
// each stretch (one for every second byte at most: a stretch is a run of changed bytes). A record
// file longer than that is damaged, and never read.
inline constexpr qint64 kLongestRecordedPath = 3 * 32768; // UTF-8 of a Windows path
inline constexpr qint64 kLongestRecordedFile = kLongestBackedUpFile;
inline constexpr qint64 kLongestRecord = 16 + 16 + 8 + kLongestRecordedPath + 3 * 8 +
                                         2 * kLongestRecordedFile +
                                         16 * (kLongestRecordedFile / 2 + 1) + 20 + 1;

QByteArray EncodeRecord(const RecordContents& record);
// The record in bytes (the start of a record file; bytes after the record's
// checksum are not read), or none where it is no whole record: cut short,
// its checksum wrong, a number out of range, a stretch before the start or
// past the end of the save, or past 2^31.
std::optional<RecordContents> DecodeRecord(QByteArrayView bytes);

// The record of a write into the save file open as save: first the lock of
// the save's record file, then the record itself, made durable before the
// write's first byte and cleared once the write is complete on the disk or
// wholly put back. A record that is never cleared (the program killed, the
// power gone) is found by the next load.
//
// The record holds the exclusive lock of its file (FileLock.h) from before
// the write reads the bytes it writes over until the record goes, so that
// one editor at a time reads and writes a save: another editor's load or
// write waits for it (RecordLockWait), and the system releases it when the
// program ends in any way.
//
// Each save keeps one record file, written in place: once it is there, a
// record costs one write and one flush of its data, where a new file would
// cost flushes of its folder as well. The first record of a save creates the
// file empty (0600, in a 0700 folder) and flushes its folder.
class RollbackRecord {
public:
    // Opens the save's record file and takes its lock; the record tells of
    // nothing yet. Its writes go through the fault seam. Raises
    // SaveFileError naming the record when it cannot; naming the save, with
    // that reason alone, when another editor holds the lock past the wait;
    // or when the record file still told of a write that was cut off and
    // putting that back changed the save.
    // what: the write the record is to tell of.
    RollbackRecord(const BinaryFile& save, RecordedWrite what);
    RollbackRecord(const RollbackRecord&) = delete;
    RollbackRecord& operator=(const RollbackRecord&) = delete;
    ~RollbackRecord();

    // Writes the record of a write into the save, a file of length bytes
    // that the write makes newLength bytes long, and makes it durable before
    // it returns. Raises SaveFileError naming the record when it cannot; the
    // record then tells of nothing.
    void Write(qint64 length, qint64 newLength, const std::vector<RecordedSpan>& spans);

    // The write is complete on the disk (or wholly put back, or never
    // begun): the record tells of nothing any more. Never fails: a record
    // left as it was tells of a write whose stretches all hold their new
    // bytes (or all their old ones), which the next load clears.
    void Clear();

    // What the user is to be told of the record file besides the write (a
    // link or another file found in its place and set aside, a write cut
    // off earlier that was settled), or nothing.
    const std::optional<QString>& Notice() const { return Notice_; }

private:
    QString SavePath_;
    FileIdentity SaveIdentity_;
    RecordedWrite Write_;
    std::unique_ptr<BinaryFile> File_;
    std::optional<QString> Notice_;
};

// Before the save file open as save is loaded: when a record of it is
// pending, puts the recorded old bytes back where the write was cut off
// (every recorded stretch holds its old or its new bytes), or keeps the new
// bytes where every stretch holds them, and clears the record. Where the
// file holds other bytes or another length (the game wrote it since), the
// record is damaged or of another file, or something else is in its place,
// leaves the file alone and sets the record aside under another name. Where
// another editor holds the record's lock past the wait, leaves both alone.
// The result is the notice for the user, none when there was nothing to
// tell. Raises SaveFileError when the old bytes cannot be put back; the
// record then stays for the next load. The record is found by the open
// file's identity, with no further call on the save where there is none.
std::optional<QString> RecoverInterruptedWrite(const BinaryFile& save);

// What tools that report the save's record and leave it find of it: the
// record's path where it tells of a write (or cannot be read), or the
// message of a record folder that cannot be read (the load's).
struct RecordFinding {
    std::optional<QString> Pending;
    std::optional<QString> FolderUnreadable;
};
RecordFinding FindRollbackRecord(const QString& savePath);
// The record's path of that, or nothing.
std::optional<QString> PendingRollbackRecord(const QString& savePath);
