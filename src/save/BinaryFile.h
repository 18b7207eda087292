// One open file of the editor, with checked reads and writes at byte offsets.
// Every failure raises SaveFileError with a message naming the file. The file
// is closed when the object goes.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace FileIo {

enum class Operation { Open, Read, Write, Flush };

// Test seam: when set, it is asked before every file operation of the editor,
// with the path of the file, and a true answer makes that operation fail as
// the system would.
extern std::function<bool(Operation, const QString& path)> FaultHook;

// Test seam: when set and it gives a length for the file at path, reads of
// that file deliver no byte at or beyond that length, as when the file was
// cut short between the check of its size and the read.
extern std::function<std::optional<qint64>(const QString& path)> ShortReadHook;

} // namespace FileIo

class BinaryFile {
public:
    enum class Mode {
        Read,     // an existing file, read only
        ReadWrite // an existing file, read and written in place; never created
    };

    BinaryFile(const QString& path, Mode mode);
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    qint64 Size() const;
    // Reads exactly count bytes at offset; a shorter read is an error.
    QByteArray Read(qint64 offset, qint64 count);
    void Write(qint64 offset, const char* data, qint64 count);
    // Flushes the file's data to the disk.
    void Flush();

    const QString& Path() const { return Path_; }

private:
    [[noreturn]] void Fail(const QString& what, const QString& reason) const;

    QString Path_;
    QFile File_;
};

// A stretch [Begin, End) of a file's bytes.
struct ByteSpan {
    qint64 Begin;
    qint64 End;
};

// Writes what changed between before (the file's first bytes as they are on
// disk) and after, within the spans the operation owns: for each run of
// adjacent spans, one write from its first to its last changed byte. Nothing
// outside the spans is written, nor where the images agree. A rollback record
// of the stretches is made durable first and removed once the file is
// flushed. Returns whether anything was written. When the record, a write or
// the flush fails, it writes back the stretches it had changed and raises
// SaveWriteError, which tells whether any byte had changed and whether the
// file is as it was.
bool WriteChangedBytes(BinaryFile& file, const QByteArray& before, const QByteArray& after,
                       std::vector<ByteSpan> owned);

// Creates or replaces the whole file at path with bytes: they go to a
// temporary file beside it first, which takes the file's place only once it
// is complete, so a failure leaves no partial file and an existing file as
// it was. Raises SaveFileError naming the file.
void WriteWholeFile(const QString& path, const QByteArray& bytes);

// The size of the file at path, or -1 where there is no regular file there.
qint64 RegularFileSize(const QString& path);
