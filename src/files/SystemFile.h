// The system calls of the editor's file operations, behind one interface with
// a POSIX and a Windows side: files opened without waiting, reads and writes
// at byte offsets, a file's data flushed to the disk, a name taking the place
// of another at once, and a folder's entries made durable. Every failure comes
// back as a SystemError with the system's own error number (POSIX) or text
// (Windows), never a guess.
#pragma once

#include "files/FileIdentity.h"
#include "files/FileLock.h"
#include "files/SaveError.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

#ifdef Q_OS_WIN
#include <QFile>
#endif

namespace SystemFile {

// An existing file, open for reading or for reading and writing at byte
// offsets; closed when the object goes.
class ExistingFile {
public:
    ExistingFile() = default;
    ~ExistingFile();
    ExistingFile(const ExistingFile&) = delete;
    ExistingFile& operator=(const ExistingFile&) = delete;

    // Opens the file at path without ever waiting: a FIFO without a writer
    // or a device opens at once (POSIX: non-blocking, which is cleared once
    // the file is known to be regular). Learns the kind, size and permission
    // bits from the open file itself. Creates nothing.
    bool Open(const QString& path, bool write, SystemError& error);
#ifndef Q_OS_WIN
    // The same, for a path given as the bytes the system takes (a name that
    // need not be text, as the command line may give).
    bool Open(const QByteArray& nativePath, bool write, SystemError& error);
#endif
    // Opens a file of the editor's own (a rollback record) for reading, or
    // for reading and writing, never through a link: a symbolic link (POSIX)
    // or reparse point (Windows) at path fails to open (POSIX ELOOP) or opens
    // as itself, not its target, and is then no regular file. With create, a
    // missing file is made empty, readable by its owner only (0600); an
    // existing one written to is narrowed to that. Never waits.
    bool OpenPrivate(const QString& path, bool write, bool create, SystemError& error);
    bool IsRegular() const {
        return Regular_;
    }
    qint64 Size() const {
        return Size_;
    }
    // The permission bits (POSIX mode & 0777); 0600 where there are none.
    int Permissions() const {
        return Permissions_;
    }
    // How many names (hard links) the file has.
    qint64 Links() const {
        return Links_;
    }
    // Which file this is, as the open learnt it.
    const FileIdentity& Identity() const {
        return Identity_;
    }
    // The C runtime's descriptor of the open file (for ResolvedPath).
    int Handle() const {
#ifdef Q_OS_WIN
        return File_.handle();
#else
        return Fd_;
#endif
    }
    // Tries once to take the exclusive lock of the file (see FileLock.h).
    LockResult TryLock(SystemError& error);
    // Whether path, links not followed, names this open file now: false
    // where another file has taken the name, or nothing has it (POSIX: fstat
    // against lstat; Windows: the file IDs).
    bool IsNamedBy(const QString& path) const;
    // Learns the file's size again from the open file (another process may
    // have changed it since the open): Size() then gives it.
    bool Restat(SystemError& error);

    // Reads up to count bytes at offset: the number read, fewer only at the
    // end of the file, or -1 with error set.
    qint64 ReadAt(qint64 offset, char* data, qint64 count, SystemError& error);
    // Writes count bytes at offset: the number written or -1 with error set.
    qint64 WriteAt(qint64 offset, const char* data, qint64 count, SystemError& error);
    // Flushes the file's data and its metadata (times included) to the disk.
    bool Sync(SystemError& error);
    // Flushes the file's data to the disk, with only the metadata needed to
    // read it back (its length where that grew), not its times: POSIX
    // fdatasync, which is cheaper wherever the length stays. Windows flushes
    // the same as Sync.
    bool SyncData(SystemError& error);
    // Sets the file's length: cut there, or grown with zeros up to it.
    bool Resize(qint64 size, SystemError& error);

private:
    bool Regular_ = false;
    qint64 Size_ = 0;
    int Permissions_ = 0600;
    qint64 Links_ = 1;
    FileIdentity Identity_;
#ifdef Q_OS_WIN
    QFile File_;
#else
    bool OpenDescriptor(const QByteArray& name, int flags, SystemError& error);
    int Fd_ = -1;
#endif
};

// Reads up to count bytes from the start of the file at path into data, the
// file opened for that one read and closed again, without waiting (as
// ExistingFile::Open; what is no regular file reads as nothing or fails):
// the number read, or -1 with error set (ENOENT: there is no such file).
qint64 ReadStart(const QString& path, char* data, qint64 count, SystemError& error);

// What a name in a folder is, links not followed.
enum class EntryKind {
    Missing, // no such name (the folders above it are there)
    File,    // a regular file with one name (no other hard link)
    Other,   // a link, a folder, a FIFO, a device, a file with more names
    Failed,  // the system cannot tell: error says why
};
// size, where given, takes the entry's size.
EntryKind KindOfEntry(const QString& path, SystemError& error, qint64* size = nullptr);

// The names in the folder but "." and "..", in the folder's own order, hidden
// ones too; false with error set where the folder cannot be read.
bool FolderNames(const QString& folder, QStringList& names, SystemError& error);

// How a ReplacingFile takes its name.
enum class Placing {
    Replace, // over a file of that name, in one step
    NewOnly, // only where no file has that name: a file there stays (EEXIST)
};

// A file that takes the place of the file at path only once it is complete:
// written into a temporary file beside it (named as TemporaryPath says, on
// every platform), flushed to the disk, renamed over path, and the folder
// flushed after the rename. Until then path is untouched, and a file not
// renamed into place leaves nothing behind; one whose process was killed leaves its
// temporary file, which RemoveAbandonedFile can take away.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // permissions: the new file's permission bits, exactly; -1 for those of
    // the file it replaces, or the usual ones of a new file.
    bool Open(const QString& path, int permissions, SystemError& error);
    bool WriteAt(qint64 offset, const char* data, qint64 count, SystemError& error);
    // Sets the length (a stretch never written reads as zeros, and the file
    // system may keep it as a hole), flushes to the disk.
    bool Finish(qint64 size, SystemError& error);
    // Renames it over path (or, NewOnly, to path where nothing has that name)
    // and flushes the folder.
    bool RenameIntoPlace(SystemError& error, Placing placing = Placing::Replace);

private:
    QString Path_;
    QString TempPath_;
#ifdef Q_OS_WIN
    int Permissions_ = -1;
    QFile File_;
#else
    int Fd_ = -1;
#endif
};

// The temporary file of a ReplacingFile for path: "<path>.<8 hex digits>.tmp".
QString TemporaryPath(const QString& path, quint32 random);
// For the file name of a ReplacingFile's temporary file, the name of the
// file it stands for: "Save01.bak" of "Save01.bak.0badf00d.tmp"; none for
// any other name.
std::optional<QString> FinalNameOfTemporary(const QString& name);

// Removes the file at path unless a process still has it open as its
// ReplacingFile (POSIX: the writer holds an flock on it; Windows: the
// writer's handle does not share deletion). Whether it was removed.
bool RemoveAbandonedFile(const QString& path);

// Flushes the data of a file opened elsewhere (a file descriptor of the C
// runtime, as QFile::handle() gives) to the disk.
bool FlushHandle(int handle, SystemError& error);

// Renames the file from to to, replacing a file of that name in one step
// (Windows: written through to the disk before it returns).
bool RenameOver(const QString& from, const QString& to, SystemError& error);
// Renames the file from to to only where to names nothing; where it does,
// both stay and error is EEXIST.
bool RenameToNew(const QString& from, const QString& to, SystemError& error);

// Makes the entries of the folder (a file created, renamed or removed in it)
// durable on the disk. Windows has no flush of a folder's entries (NTFS
// journals them): there it does nothing.
bool FlushFolder(const QString& folder, SystemError& error);

// Makes the folder at path with every missing folder above it, each one
// readable by its owner only (POSIX 0700), and flushes the folder above each
// one it made, so that a power cut cannot lose the new folder's entry; a
// folder that is there and wider than that at path itself is narrowed to it.
bool MakePrivateFolder(const QString& path, SystemError& error);

} // namespace SystemFile
