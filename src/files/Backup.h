// A copy of a save file, made before the editor first writes to it after it
// was loaded, in the user's data folder (never in the game's folder).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// The folder that holds the backups: "backups" in the editor's data folder
// (EditorDataFolder), or the test seam's; empty where the user has none.
QString BackupFolder();
// How many backups of one save are kept; older ones of that save go.
inline constexpr int kBackupsKeptPerSave = 20;

// The longest save file that is backed up (a save of the game is far
// smaller): a longer one is still edited, without a backup.
inline constexpr qint64 kLongestBackedUpFile = 64 * 1024 * 1024;

class BinaryFile;

// The backups of one save are kept in a folder of their own, so that finding,
// listing and pruning them never reads another save's:
//
//   <backup folder>/<game folder's name>-<16 hex digits>/<save's file name>/
//       20261220T053005Z.bak, 20261220T053005Z-2.bak, ...
//
// The game folder's part is named by a hash of the folder's path as the
// system names it (SystemFile::ResolvedPath: links resolved; on Windows the
// final path, its letter case folded, so that every spelling and drive
// letter of one folder has one list), the save's part by its file name as
// the system names it. A backup's name is the UTC time it was made and a
// number within that second (n >= 2): the names of one save sort by time.
// Keyed by the path, not by the file's identity: the game may save by
// writing a new file under the save's name, whose backups stay in the list.

// Copies the whole content of the open save file, as it is on disk now, into
// the save's backup folder, with exactly the save's permission bits, and
// removes that save's backups beyond the newest 20 and the unfinished copies
// that backups cut short left behind; only regular files named as the
// editor names backups go, never a link. Returns the backup's path, or
// raises SaveFileError saying why no backup was made; a failed backup leaves
// no file behind. The backup at keep (a restore's source) is never one that
// goes.
QString BackUpSaveFile(BinaryFile& save, const QString& keep = QString());

// A backup of a save in the backup folder.
struct SaveBackup {
    QString Path;
    QDateTime Time; // when it was made, in UTC, to the second
    qint64 Size = 0;
    int Number = 1; // its order among the backups of the same second
};

// The backups of the save at savePath (which need not exist any more),
// newest first: the regular files of its backup folder that are named as
// BackUpSaveFile names them. None when there are none or they cannot be read.
std::vector<SaveBackup> BackupsOfSave(const QString& savePath);

// The file names of the saves in folder that have backups, those that are
// gone included, in no particular order.
QStringList SavesWithBackups(const QString& folder);
