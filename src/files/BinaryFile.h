// One open file of the editor, with checked reads and writes at byte offsets.
// Every failure raises SaveFileError with a message naming the file. The file
// is closed when the object goes.
#pragma once

#include "files/SystemFile.h"

#include <QByteArray>
#include <QString>

class BinaryFile {
public:
    enum class Mode {
        Read,      // an existing file, read only
        ReadWrite, // an existing file, read and written in place; never created
        // A file of the editor's own (a rollback record), never opened through
        // a link (see SystemFile::ExistingFile::OpenPrivate): read and written,
        // made 0600 when missing; or only read, never made.
        Private,
        PrivateRead
    };

    // Opens only a regular file (or a link to one), and never waits: any
    // other kind (a folder, a FIFO, a device) is refused with a message that
    // says so, and nothing is read from it.
    BinaryFile(const QString& path, Mode mode);
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // The size and permission bits as the open found them.
    qint64 Size() const { return File_.Size(); }
    int Permissions() const { return File_.Permissions(); }
    qint64 Links() const { return File_.Links(); }
    const FileIdentity& Identity() const { return File_.Identity(); }
    // Tries once to take the file's exclusive lock: false where another
    // open of it holds the lock. Raises SaveFileError where the system
    // cannot lock it.
    bool TryLock();
    // Whether the path it was opened by, links not followed, names this file
    // still (SystemFile::ExistingFile::IsNamedBy).
    bool IsAtItsPath() const { return File_.IsNamedBy(Path_); }
    // Learns the size again from the open file (SystemFile::ExistingFile::
    // Restat) and gives it; raises SaveFileError where it cannot.
    qint64 SizeNow();
    // Reads exactly count bytes at offset; a shorter read is an error.
    QByteArray Read(qint64 offset, qint64 count);
    // Reads count bytes at offset, fewer only where the file ends sooner.
    QByteArray ReadUpTo(qint64 offset, qint64 count);
    // The same into data, in its own buffer where it has room.
    void ReadUpTo(qint64 offset, qint64 count, QByteArray& data);
    // Reads up to count bytes at offset into data: the number read, fewer
    // only at the end of the file. Not asked of the seam: the backup's copy
    // (its only user) answers to it for the backup.
    qint64 ReadSome(qint64 offset, char* data, qint64 count);
    void Write(qint64 offset, const char* data, qint64 count);
    // Flushes the file's data and metadata to the disk.
    void Flush();
    // Flushes only the data and what is needed to read it back (see
    // SystemFile::ExistingFile::SyncData).
    void FlushData();
    // Sets the file's length: cut there, or grown with zeros; Size() then
    // gives it.
    void Resize(qint64 size);

    const QString& Path() const { return Path_; }
    // The path of this file as the system names it (SystemFile::ResolvedPath).
    QString ResolvedPath() const { return SystemFile::ResolvedPath(Path_, File_.Handle()); }

private:
    // Flush and FlushData, through the seam: sync is the system's flush.
    void Sync(bool (SystemFile::ExistingFile::*sync)(SystemError&));
    [[noreturn]] void Fail(FileAction what, const QString& reason) const;
    [[noreturn]] void Fail(FileAction what, const SystemError& error) const;

    QString Path_;
    SystemFile::ExistingFile File_;
};

// Creates or replaces the whole file at path with bytes: they go to a
// temporary file beside it first, which takes the file's place only once it
// is complete, so a failure leaves no partial file and an existing file as
// it was. Raises SaveFileError naming the file.
// permissions: as for SystemFile::ReplacingFile.
void WriteWholeFile(const QString& path, const QByteArray& bytes, int permissions = -1);

// Makes the file at path a copy of source's whole content, read and written
// in pieces of a fixed size (never more of it in memory; pieces of zeros stay
// holes where the file system keeps them), with the exact permission bits
// given. The copy takes path's place only once it is complete and on the
// disk, as with WriteWholeFile. Returns false, leaving nothing behind, when
// source holds more than maxSize bytes; raises SaveFileError naming path.
// NewOnly makes a new file only: where a file has the name by then, it stays
// as it is and the copy fails.
bool CopyWholeFile(BinaryFile& source, const QString& path, int permissions, qint64 maxSize,
                   SystemFile::Placing placing = SystemFile::Placing::Replace);

// Makes the entries of the folder durable (SystemFile::FlushFolder), through
// the fault seam as a flush of the folder's path. Raises SaveFileError naming
// the folder.
void FlushFolderEntries(const QString& folder);

// The size of the file at path, or -1 where there is no regular file there.
qint64 RegularFileSize(const QString& path);
