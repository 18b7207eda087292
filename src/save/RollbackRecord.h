// The rollback record of a write into a save file: before the first byte of
// a save or a scenario change reaches the file, the file's full path, its
// length and, for each stretch about to be written, the bytes on disk and the
// bytes to come go into a record file in the editor's data folder; the record
// goes once the save is written and flushed. A record found when the save is
// next loaded tells of a write that was cut off (the program killed, the
// power gone), and holds what is needed to put the file back.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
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

// Writes the record of a write into the save file at savePath, a file of
// length bytes, and makes it durable before it returns. Its writes go
// through the fault seam. Raises SaveFileError naming the record when it
// cannot; no record is left then.
void WriteRollbackRecord(const QString& savePath, qint64 length,
                         const std::vector<RecordedSpan>& spans);

// Removes the save's record, once its write is complete on the disk (or
// wholly put back).
void RemoveRollbackRecord(const QString& savePath);

// Before the save file at savePath is loaded: when a record of it is
// pending, puts the recorded old bytes back where the write was cut off
// (every recorded stretch holds its old or its new bytes), or keeps the new
// bytes where every stretch holds them, and removes the record. Where the
// file holds other bytes or another length (the game wrote it since), or the
// record cannot be read, leaves the file alone and sets the record aside
// under another name. The result is the notice for the user, none when
// there was nothing to tell. Raises SaveFileError when the old bytes cannot
// be put back; the record then stays for the next load.
std::optional<QString> RecoverInterruptedWrite(const QString& savePath);

// The path of the save's pending record, or nothing: for tools that report
// the record and leave it.
std::optional<QString> PendingRollbackRecord(const QString& savePath);

// The notice after a write that was cut off was undone.
inline constexpr QStringView kRolledBackNotice =
    u"前回のセーブ（またはシナリオ変更）は途中で止まっていました。"
    u"セーブファイルをその前の状態に戻しました。";
