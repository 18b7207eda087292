/*
 * Gives byte-offset access to files through SystemFile and raises SaveFileError, naming the path,
 * when the system refuses. BinaryFile reads and writes an open file in place. WriteWholeFile and
 * CopyWholeFile build a new file through NewWholeFile, whose calls go in order: construct,
 * WriteAt, then FinishAndRename. Before most operations the fault seam is asked, so a test can
 * make one fail before the system is touched.
 */
#include "files/BinaryFile.h"

#include "files/SaveError.h"
#include "files/TestSeams.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace {

// A seam that holds no function means no fault, and the real operation goes ahead.
bool Injected(FileIo::Operation op, const QString& path) {
    const auto& fault = Seams().FileFault;
    return fault && fault(op, path);
}

// A whole new file at a path, that takes the path's place only once it is
// complete and on the disk; every failure raises SaveFileError naming the
// path, and leaves nothing behind.
class NewWholeFile {
public:
    NewWholeFile(const QString& path, int permissions) : Path_(path) {
        if (Injected(FileIo::Operation::Open, Path_)) {
            Fail(FileAction::Create, InjectedFaultReason());
        }
        Check(File_.Open(path, permissions, Error_), FileAction::Create);
    }

    void WriteAt(qint64 offset, const char* data, qint64 count) {
        if (Injected(FileIo::Operation::Write, Path_)) {
            Fail(FileAction::Write, InjectedFaultReason());
        }
        Check(File_.WriteAt(offset, data, count, Error_), FileAction::Write);
    }

    // Sets the length, flushes, and renames the file into the path's place.
    void FinishAndRename(qint64 size, SystemFile::Placing placing = SystemFile::Placing::Replace) {
        if (Injected(FileIo::Operation::Flush, Path_)) {
            Fail(FileAction::Flush, InjectedFaultReason());
        }
        // The content must be complete and flushed before the rename: the other way round, a crash
        // between the two could leave the path naming a partial file.
        Check(File_.Finish(size, Error_), FileAction::Flush);
        Check(File_.RenameIntoPlace(Error_, placing), FileAction::Create);
    }

private:
    // The File_ call is evaluated as the argument, so Error_ already holds its reason when the
    // body reads it.
    void Check(bool ok, FileAction what) const {
        if (!ok) {
            Fail(what, SystemErrorReason(Error_));
        }
    }
    [[noreturn]] void Fail(FileAction what, const QString& reason) const {
        throw SaveFileError(FileErrorMessage(Path_, what, reason));
    }

    QString Path_;
    SystemError Error_;
    SystemFile::ReplacingFile File_;
};

} // namespace

BinaryFile::BinaryFile(const QString& path, Mode mode) : Path_(path) {
    if (Injected(FileIo::Operation::Open, Path_)) {
        Fail(FileAction::Open, InjectedFaultReason());
    }
    SystemError error;
    // Private passes true for both flags and PrivateRead false for both; the other two modes take
    // the ordinary open, where only writing is a choice.
    const bool opened =
        mode == Mode::Private || mode == Mode::PrivateRead
            ? File_.OpenPrivate(path, mode == Mode::Private, mode == Mode::Private, error)
            : File_.Open(path, mode == Mode::ReadWrite, error);
    if (!opened) {
        if (error.Code == EISDIR || error.Code == ENXIO) { // a folder, a FIFO, a socket
            throw SaveFileError(NotRegularFileMessage(Path_));
        }
        Fail(FileAction::Open, error);
    }
    // Some other kinds open without an error, so the kind is checked again on the open file
    // itself. A private file must also have exactly one name: with a second hard link, writing in
    // place would change the content under that other name too.
    if (!File_.IsRegular() ||
        ((mode == Mode::Private || mode == Mode::PrivateRead) && File_.Links() != 1)) {
        throw SaveFileError(NotRegularFileMessage(Path_));
    }
}

qint64 BinaryFile::SizeNow() {
    SystemError error;
    if (!File_.Restat(error)) {
        Fail(FileAction::Read, error);
    }
    // Restat has renewed what File_ holds, so later calls of Size() give this length as well.
    return File_.Size();
}

bool BinaryFile::TryLock() {
    SystemError error;
    const SystemFile::LockResult result = File_.TryLock(error);
    // A lock held elsewhere is an ordinary answer (false); only a failure to ask for it raises.
    if (result == SystemFile::LockResult::Failed) {
        Fail(FileAction::Lock, error);
    }
    return result == SystemFile::LockResult::Locked;
}

QByteArray BinaryFile::Read(qint64 offset, qint64 count) {
    QByteArray data = ReadUpTo(offset, count);
    // Read(100, 16) on a file of 110 bytes gets 10 bytes and raises, so callers never see a short
    // result.
    if (data.size() < count) {
        Fail(FileAction::Read, EndsEarlyReason());
    }
    return data;
}

QByteArray BinaryFile::ReadUpTo(qint64 offset, qint64 count) {
    QByteArray data;
    ReadUpTo(offset, count, data);
    return data;
}

void BinaryFile::ReadUpTo(qint64 offset, qint64 count, QByteArray& data) {
    if (Injected(FileIo::Operation::Read, Path_)) {
        Fail(FileAction::Read, InjectedFaultReason());
    }
    // The seam can pretend that the file ends at a given offset. With an end of 100, a read of 16
    // at 90 is cut to 10, and one at 120 to 0. The clamp needs a count that is not negative.
    if (const auto& shortRead = Seams().ShortRead) {
        if (const std::optional<qint64> end = shortRead(Path_)) {
            count = std::clamp<qint64>(*end - offset, 0, count);
        }
    }
    // The buffer gets its full size first, because ReadSome writes straight into it, and is then
    // cut to what was read. If ReadSome raises, data is left at the full size with meaningless
    // content.
    data.resize(count);
    data.truncate(ReadSome(offset, data.data(), count));
}

qint64 BinaryFile::ReadSome(qint64 offset, char* data, qint64 count) {
    SystemError error;
    const qint64 n = File_.ReadAt(offset, data, count, error);
    // Zero is no failure but the end of the file; CopyWholeFile stops on it.
    if (n < 0) {
        Fail(FileAction::Read, error);
    }
    return n;
}

void BinaryFile::Write(qint64 offset, const char* data, qint64 count) {
    if (Injected(FileIo::Operation::Write, Path_)) {
        Fail(FileAction::Write, InjectedFaultReason());
    }
    SystemError error;
    if (File_.WriteAt(offset, data, count, error) < 0) {
        Fail(FileAction::Write, error);
    }
}

void BinaryFile::Flush() {
    Sync(&SystemFile::ExistingFile::Sync);
}

void BinaryFile::FlushData() {
    Sync(&SystemFile::ExistingFile::SyncData);
}

void BinaryFile::Sync(bool (SystemFile::ExistingFile::*sync)(SystemError&)) {
    if (Injected(FileIo::Operation::Flush, Path_)) {
        Fail(FileAction::Flush, InjectedFaultReason());
    }
    SystemError error;
    if (!(File_.*sync)(error)) {
        Fail(FileAction::Flush, error);
    }
}

void BinaryFile::Resize(qint64 size) {
    if (Injected(FileIo::Operation::Resize, Path_)) {
        Fail(FileAction::Write, InjectedFaultReason());
    }
    SystemError error;
    if (!File_.Resize(size, error)) {
        Fail(FileAction::Write, error);
    }
}

void BinaryFile::Fail(FileAction what, const QString& reason) const {
    throw SaveFileError(FileErrorMessage(Path_, what, reason));
}

void BinaryFile::Fail(FileAction what, const SystemError& error) const {
    Fail(what, SystemErrorReason(error));
}

void WriteWholeFile(const QString& path, const QByteArray& bytes, int permissions) {
    NewWholeFile file(path, permissions);
    file.WriteAt(0, bytes.constData(), bytes.size());
    file.FinishAndRename(bytes.size());
}

bool CopyWholeFile(BinaryFile& source, const QString& path, int permissions, qint64 maxSize,
                   SystemFile::Placing placing) {
    constexpr qint64 kPiece = 64 * 1024;
    std::array<char, kPiece> piece;
    NewWholeFile copy(path, permissions);
    qint64 size = 0;
    for (;;) {
        const qint64 n = source.ReadSome(size, piece.data(), kPiece);
        // Met by an empty source, or one whose length is a multiple of kPiece; any other ends at
        // the short piece below.
        if (n == 0) {
            break;
        }
        // Counts the bytes really read, so a source that grows during the copy is caught too.
        // Exactly maxSize bytes still pass. Returning here drops the copy before its rename, so
        // the path stays as it was.
        if (size + n > maxSize) {
            return false;
        }
        // Only the first n bytes count, as the rest of the buffer is left from before. A skipped
        // piece becomes a gap that reads as zeros: for 65536 zeros and then 10 other bytes, only
        // those 10 are written, at offset 65536. Zeros at the very end exist only through the
        // length given to FinishAndRename.
        if (std::any_of(piece.begin(), piece.begin() + n, [](char c) { return c != 0; })) {
            copy.WriteAt(size, piece.data(), n);
        }
        size += n;
        if (n < kPiece) {
            break; // a short piece ends the file
        }
    }
    copy.FinishAndRename(size, placing);
    return true;
}

void FlushFolderEntries(const QString& folder) {
    if (Injected(FileIo::Operation::Flush, folder)) {
        throw SaveFileError(FileErrorMessage(folder, FileAction::Flush, InjectedFaultReason()));
    }
    SystemError error;
    if (!SystemFile::FlushFolder(folder, error)) {
        throw SaveFileError(FileErrorMessage(folder, FileAction::Flush, SystemErrorReason(error)));
    }
}

qint64 RegularFileSize(const QString& path) {
    const QFileInfo info(path);
    // An empty file gives 0, which differs from -1. QFileInfo follows links, so a link to a file
    // gives its target's size.
    return info.isFile() ? info.size() : -1;
}
