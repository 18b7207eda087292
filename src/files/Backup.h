// A copy of a save file, made before the editor first writes to it after it
// was loaded, in the user's data folder (never in the game's folder).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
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

// Copies the whole content of the open save file, as it is on disk now, into
// the backup folder as "<file name>-<hash of the full path, links resolved>-<UTC time
// yyyyMMddTHHmmssZ>[-n].bak" (n counts backups within one second; a long
// file name is shortened, the hash keeps it apart), with exactly the save's
// permission bits, and removes that save's backups beyond the newest 20 and
// the unfinished copies that backups cut short left behind. Returns the
// backup's path, or raises SaveFileError saying why no backup was made; a
// failed backup leaves no file behind. The backup at keep (a restore's
// source) is never one that goes.
QString BackUpSaveFile(BinaryFile& save, const QString& keep = QString());

// A backup of a save in the backup folder.
struct SaveBackup {
    QString Path;
    QDateTime Time; // when it was made, in UTC, to the second
    qint64 Size = 0;
    int Number = 1; // its order among the backups of the same second
};

// The backups of the save at savePath, newest first: those BackUpSaveFile
// names, and those named by local time by earlier versions. None when the
// backup folder is missing or cannot be read.
std::vector<SaveBackup> BackupsOfSave(const QString& savePath);
