// What the rollback record needs of the system beyond Qt: its file's data
// on the disk, its name taking the place of another at once, and the folder
// entry that the rename made on the disk too. One Windows and one POSIX side.
#pragma once

#include <QString>

namespace DiskSync {

// Flushes the data of the open file (a file descriptor of the C runtime) to
// the disk. False when the system reports a failure.
bool FlushFile(int handle);

// Renames the file from to to, replacing a file of that name in one step.
// False when the system refuses.
bool ReplaceFile(const QString& from, const QString& to);

// Makes the entries of the folder (a file created, renamed or removed in it)
// durable on the disk. False when the system reports a failure.
bool FlushFolder(const QString& folder);

// The system's text for the last failure of the calls above.
QString LastError();

} // namespace DiskSync
