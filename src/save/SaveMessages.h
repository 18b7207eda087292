// The loaded save's own words: a file too short to be a save, and how a save,
// a restore and a scenario change end their messages.
#pragma once

#include "files/Messages.h"

#include <QString>
#include <QStringList>

// A file too short to hold every field of the save.
QString TooShortForSaveMessage(const QString& path, qint64 size);

// A snapshot file that none of the folders holds: it names the file and
// every folder searched, and for each the name there that is no regular file
// (notRegular[i], empty for none).
QString SnapshotNotFoundMessage(const QString& name, const QStringList& folders,
                                const QStringList& notRegular);

inline constexpr OperationWords kSaveWords{
    u"ファイルは保存前の状態のままです。編集内容は残っています。",
    u"ファイルを保存前の状態に戻せなかった可能性があります。編集内容は残っています。"
    u"もう一度保存してください。",
    RecordedWrite::Save};
// vormel-save's set and apply, which hold no edits once they end: the next
// load, of the editor or of vormel-save, puts a file that may have changed
// back.
inline constexpr OperationWords kCommandWriteWords{
    u"ファイルは書き込む前の状態のままです。",
    u"ファイルを書き込む前の状態に戻せなかった可能性があります。"
    u"次に読み込むとき（エディターでも vormel-save でも）に書き込む前の状態に戻します。",
    RecordedWrite::Save};
inline constexpr OperationWords kRestoreWords{u"ファイルは戻す前の状態のままです。",
                                              u"ファイルを戻す前の状態に戻せなかった可能性がありま"
                                              u"す。次に読み込むときに戻す前の状態に戻します。",
                                              RecordedWrite::Restore};
// How a restore that makes a save anew (the save was gone) ends its message
// when it fails: no file was made.
inline constexpr QStringView kNoSaveMadeWords = u"セーブファイルは作っていません。";
inline constexpr OperationWords kScenarioChangeWords{
    u"シナリオは変更していません。セーブファイルは元のままです。",
    u"セーブファイルを元に戻せなかった可能性があります（一部だけ書き換わっていることがあります）。"
    u"シナリオ変更をやり直してください。",
    RecordedWrite::ScenarioChange};
