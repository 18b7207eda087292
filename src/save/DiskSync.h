// What the write path needs of the system beyond Qt: a write at an offset
// without a seek before it, a file's data on the disk, a name taking the
// place of another at once, and the folder entry that a rename made on the
// disk too. One Windows and one POSIX side.
#pragma once

#include <QString>

namespace DiskSync {

// Writes up to count bytes of data at offset of the open file (a file
// descriptor of the C runtime). The bytes written, or -1 on failure.
qint64 WriteAt(int handle, qint64 offset, const char* data, qint64 count);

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
