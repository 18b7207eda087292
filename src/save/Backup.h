// A copy of a save file, made before the editor first writes to it after it
// was loaded, in the user's data folder (never in the game's folder).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The folder that holds the backups: "backups" in the program's data folder.
QString BackupFolder();
// Tests point the backups elsewhere; empty means the usual folder.
extern QString BackupFolderOverride;

// How many backups of one save are kept; older ones of that save go.
inline constexpr int kBackupsKeptPerSave = 20;

// Keeps bytes, the whole content of the save file at path as it is on disk
// now, in the backup folder as
// "<file name>-<hash of the full path>-<yyyyMMdd-HHmmss>.bak" and removes
// that save's backups beyond the newest 20. Returns the backup's path, or
// raises SaveFileError saying why no backup was made; a failed backup leaves
// no file behind.
QString BackUpSaveFile(const QString& path, const QByteArray& bytes);

class BinaryFile;

// The one read of LoadedSave's file, open as file, before a write: its whole
// content while it is still to be backed up (no backup was made since it was
// loaded), else the bytes of the save layout.
QByteArray ReadBeforeWrite(BinaryFile& file);

// Backs up LoadedSave's file, whose whole content the caller has just read
// with ReadBeforeWrite, unless a backup was made since it was loaded. The write that follows goes
// ahead either way: the result is the message to show when no backup could
// be made.
std::optional<QString> BackUpBeforeFirstWrite(const QByteArray& fileBytes);
