// Which file a path or an open file is, whatever the path's spelling: the
// same file reached through a symbolic link, a hard link, ".." or, on
// Windows, another letter case or a mapped drive has one identity. POSIX:
// the device and inode numbers (fstat/stat); Windows: the volume serial
// number and the file index (GetFileInformationByHandle).
#pragma once

#include "files/SaveError.h"

#include <QString>
#include <QtGlobal>

struct FileIdentity {
    quint64 Volume = 0;
    quint64 Index = 0;

    bool operator==(const FileIdentity&) const = default;
};

namespace SystemFile {

// The identity of a file open as handle (a file descriptor of the C
// runtime: POSIX open(), or on Windows what QFile::handle() gives).
bool IdentityOfHandle(int handle, FileIdentity& identity, SystemError& error);

// The identity of the file the path names now, links followed.
bool IdentityOfPath(const QString& path, FileIdentity& identity, SystemError& error);

// The absolute path of the file at path as the system names it, in Qt's
// separators: POSIX, with every link and ".." resolved (realpath); Windows,
// the final path of a handle open on the file (of handle, the C runtime's
// descriptor of the file as path opened it, where given; -1 for none): its
// letter case as the disk keeps it, a mapped or substituted drive as the
// volume it stands for, a short 8.3 name as the long one. A path that names
// nothing is its folder's path so resolved and its own file name; where the
// folder cannot be resolved either, the path made absolute as it is.
QString ResolvedPath(const QString& path, int handle = -1);

} // namespace SystemFile
