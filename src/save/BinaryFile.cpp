#include "save/BinaryFile.h"

#include "save/RollbackRecord.h"
#include "save/SaveError.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace FileIo {
std::function<bool(Operation, const QString& path)> FaultHook;
std::function<std::optional<qint64>(const QString& path)> ShortReadHook;
} // namespace FileIo

namespace {

bool Injected(FileIo::Operation op, const QString& path) {
    return FileIo::FaultHook && FileIo::FaultHook(op, path);
}

const QString kInjectedReason = QStringLiteral("入出力エラー（テストによる）");

// What could not be done, as the messages say it.
const QString kOpenFailed = QStringLiteral("開けませんでした");
const QString kCreateFailed = QStringLiteral("作れませんでした");
const QString kReadFailed = QStringLiteral("読み込めませんでした");
const QString kWriteFailed = QStringLiteral("書き込めませんでした");
const QString kFlushFailed = QStringLiteral("ディスクへ書き出せませんでした");

// A whole new file at a path, that takes the path's place only once it is
// complete and on the disk; every failure raises SaveFileError naming the
// path, and leaves nothing behind.
class NewWholeFile {
public:
    NewWholeFile(const QString& path, int permissions) : Path_(path) {
        if (Injected(FileIo::Operation::Open, Path_)) {
            Fail(kCreateFailed, kInjectedReason);
        }
        Check(File_.Open(path, permissions, Error_), kCreateFailed);
    }

    void WriteAt(qint64 offset, const char* data, qint64 count) {
        if (Injected(FileIo::Operation::Write, Path_)) {
            Fail(kWriteFailed, kInjectedReason);
        }
        Check(File_.WriteAt(offset, data, count, Error_), kWriteFailed);
    }

    void Commit(qint64 size) {
        if (Injected(FileIo::Operation::Flush, Path_)) {
            Fail(kFlushFailed, kInjectedReason);
        }
        Check(File_.Finish(size, Error_), kFlushFailed);
        Check(File_.Commit(Error_), kCreateFailed);
    }

private:
    void Check(bool ok, const QString& what) const {
        if (!ok) {
            Fail(what, SystemErrorReason(Error_));
        }
    }
    [[noreturn]] void Fail(const QString& what, const QString& reason) const {
        throw SaveFileError(FileErrorMessage(Path_, what, reason));
    }

    QString Path_;
    SystemError Error_;
    SystemFile::ReplacingFile File_;
};

} // namespace

BinaryFile::BinaryFile(const QString& path, Mode mode) : Path_(path) {
    if (Injected(FileIo::Operation::Open, Path_)) {
        Fail(kOpenFailed, kInjectedReason);
    }
    SystemError error;
    const bool opened =
        mode == Mode::Private || mode == Mode::PrivateRead
            ? File_.OpenPrivate(path, mode == Mode::Private, mode == Mode::Private, error)
            : File_.Open(path, mode == Mode::ReadWrite, error);
    if (!opened) {
        if (error.Code == EISDIR || error.Code == ENXIO) { // a folder, a FIFO, a socket
            throw SaveFileError(NotRegularFileMessage(Path_));
        }
        Fail(kOpenFailed, error);
    }
    if (!File_.IsRegular() ||
        ((mode == Mode::Private || mode == Mode::PrivateRead) && File_.Links() != 1)) {
        throw SaveFileError(NotRegularFileMessage(Path_));
    }
}

qint64 BinaryFile::SizeNow() {
    SystemError error;
    if (!File_.Restat(error)) {
        Fail(kReadFailed, error);
    }
    return File_.Size();
}

bool BinaryFile::TryLock() {
    SystemError error;
    const SystemFile::LockResult result = File_.TryLock(error);
    if (result == SystemFile::LockResult::Failed) {
        Fail(QStringLiteral("ロックできませんでした"), error);
    }
    return result == SystemFile::LockResult::Locked;
}

QByteArray BinaryFile::Read(qint64 offset, qint64 count) {
    QByteArray data = ReadUpTo(offset, count);
    if (data.size() < count) {
        Fail(kReadFailed, QStringLiteral("ファイルが途中で終わっています"));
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
        Fail(kReadFailed, kInjectedReason);
    }
    if (FileIo::ShortReadHook) {
        if (const std::optional<qint64> end = FileIo::ShortReadHook(Path_)) {
            count = std::clamp<qint64>(*end - offset, 0, count);
        }
    }
    data.resize(count);
    data.truncate(ReadSome(offset, data.data(), count));
}

qint64 BinaryFile::ReadSome(qint64 offset, char* data, qint64 count) {
    SystemError error;
    const qint64 n = File_.ReadAt(offset, data, count, error);
    if (n < 0) {
        Fail(kReadFailed, error);
    }
    return n;
}

void BinaryFile::Write(qint64 offset, const char* data, qint64 count) {
    if (Injected(FileIo::Operation::Write, Path_)) {
        Fail(kWriteFailed, kInjectedReason);
    }
    SystemError error;
    if (File_.WriteAt(offset, data, count, error) < 0) {
        Fail(kWriteFailed, error);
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
        Fail(kFlushFailed, kInjectedReason);
    }
    SystemError error;
    if (!(File_.*sync)(error)) {
        Fail(kFlushFailed, error);
    }
}

void BinaryFile::Fail(const QString& what, const QString& reason) const {
    throw SaveFileError(FileErrorMessage(Path_, what, reason));
}

void BinaryFile::Fail(const QString& what, const SystemError& error) const {
    Fail(what, SystemErrorReason(error));
}

std::vector<ByteSpan> JoinedSpans(std::vector<ByteSpan> spans) {
    // The callers' lists are sorted once, where they are built.
    const auto byBegin = [](const ByteSpan& a, const ByteSpan& b) { return a.Begin < b.Begin; };
    if (!std::is_sorted(spans.begin(), spans.end(), byBegin)) {
        std::sort(spans.begin(), spans.end(), byBegin);
    }
    std::vector<ByteSpan> joined;
    for (const ByteSpan& span : spans) {
        if (!joined.empty() && span.Begin <= joined.back().End) {
            joined.back().End = std::max(joined.back().End, span.End);
        } else {
            joined.push_back(span);
        }
    }
    return joined;
}

namespace {

constexpr qint64 kMergeGap = 64;

// The stretches to write: each run of adjacent owned spans, narrowed to its
// first and last changed byte, and neighbours merged across a small gap.
std::vector<ByteSpan> ChangedStretches(const QByteArray& before, const QByteArray& after,
                                       std::vector<ByteSpan> owned) {
    const qint64 size = std::min(before.size(), after.size());
    std::vector<ByteSpan> stretches;
    for (const ByteSpan& span : JoinedSpans(std::move(owned))) {
        qint64 first = span.Begin;
        qint64 last = std::min(span.End, size);
        while (first < last && before[first] == after[first]) {
            ++first;
        }
        while (last > first && before[last - 1] == after[last - 1]) {
            --last;
        }
        if (first >= last) {
            continue;
        }
        // Two stretches with at most kMergeGap bytes between them go in one
        // write: the bytes between were read in this same read-modify-write
        // and go back unchanged, and on the disk both stretches almost
        // always lie in one sector (512 bytes or more), which is written
        // whole either way. One system call instead of two, at no cost in
        // the bytes that reach the disk. The gap is kept small so that a
        // write never spans much of what the game owns.
        if (!stretches.empty() && first - stretches.back().End <= kMergeGap) {
            stretches.back().End = last;
        } else {
            stretches.push_back({first, last});
        }
    }
    return stretches;
}

} // namespace

bool WriteChangedBytes(BinaryFile& file, const QByteArray& before, const QByteArray& after,
                       std::vector<ByteSpan> owned) {
    const auto stretches = ChangedStretches(before, after, std::move(owned));
    if (stretches.empty()) {
        return false;
    }
    const auto bytes = [](const QByteArray& image, const ByteSpan& s) {
        return image.mid(static_cast<qsizetype>(s.Begin), static_cast<qsizetype>(s.End - s.Begin));
    };

    // The order of flushes, which every write into a save keeps:
    //   1. the rollback record, with the old and the new bytes of every
    //      stretch, is durable (written over the save's record file and its
    //      data flushed; the save's first record makes that file, empty, and
    //      flushes its folder first);
    //   2. then the stretches are written into the save;
    //   3. then the save is flushed;
    //   4. only then is the record cleared (not flushed: see Clear).
    // Cut off before 2, the save is untouched; between 2 and 4 the next load
    // finds the record and puts the old bytes back (or keeps the new ones
    // where every stretch holds them); after 4 the save is complete on disk.
    // Two flushes, 1 and 3, is the least that a write which can be undone
    // after a power cut needs.
    std::vector<RecordedSpan> recorded;
    for (const ByteSpan& s : stretches) {
        recorded.push_back({s.Begin, bytes(before, s), bytes(after, s)});
    }
    std::optional<RollbackRecord> record;
    try {
        record.emplace(file, file.Size(), recorded);
    } catch (const SaveFileError& error) {
        throw SaveWriteError(error.Message, true, false);
    }

    std::size_t written = 0; // stretches written whole
    try {
        for (const ByteSpan& s : stretches) {
            file.Write(s.Begin, after.constData() + s.Begin, s.End - s.Begin);
            ++written;
        }
        file.Flush();
    } catch (const SaveFileError& error) {
        // Only what was written goes back: the stretches written whole, and
        // the one whose write failed where it changed any of its bytes.
        std::size_t changed = written;
        if (written < stretches.size()) {
            const ByteSpan& s = stretches[written];
            try {
                changed += file.Read(s.Begin, s.End - s.Begin) != bytes(before, s) ? 1 : 0;
            } catch (const SaveFileError&) {
                ++changed; // it may have changed
            }
        }
        bool restored = true;
        if (changed > 0) {
            try {
                for (std::size_t r = 0; r < changed; ++r) {
                    const ByteSpan& s = stretches[r];
                    file.Write(s.Begin, before.constData() + s.Begin, s.End - s.Begin);
                }
                file.Flush();
            } catch (const SaveFileError&) {
                restored = false;
            }
        }
        if (restored) {
            record->Clear();
        } // else the record stays, and the next load puts the old bytes back
        throw SaveWriteError(error.Message, restored, changed > 0);
    }
    record->Clear();
    return true;
}

// A throw before Commit has taken effect leaves whatever was at path as it was.
void WriteWholeFile(const QString& path, const QByteArray& bytes, int permissions) {
    NewWholeFile file(path, permissions);
    file.WriteAt(0, bytes.constData(), bytes.size());
    file.Commit(bytes.size());
}

bool CopyWholeFile(BinaryFile& source, const QString& path, int permissions, qint64 maxSize) {
    constexpr qint64 kPiece = 64 * 1024;
    std::array<char, kPiece> piece;
    NewWholeFile copy(path, permissions);
    qint64 size = 0;
    for (;;) {
        // size serves as both the next read offset and the running total, so the source needs no
        // file position of its own. A file of 150000 bytes comes in pieces of 65536, 65536 and
        // 18928.
        const qint64 n = source.ReadSome(size, piece.data(), kPiece);
        if (n == 0) {
            break;
        }
        // Checked before the piece is written. Returning here destroys copy without a commit, so
        // path is not touched. A source of exactly maxSize bytes still passes.
        if (size + n > maxSize) {
            return false;
        }
        // Only the n bytes just read are looked at, as the rest of the buffer may be stale or
        // unset. A skipped piece still counts in size, which keeps later offsets right.
        if (std::any_of(piece.begin(), piece.begin() + n, [](char c) { return c != 0; })) {
            copy.WriteAt(size, piece.data(), n);
        }
        size += n;
        // A source of exactly 131072 bytes has no short piece, and its third read ends the loop by
        // returning 0.
        if (n < kPiece) {
            break; // a short piece ends the file
        }
    }
    copy.Commit(size);
    return true;
}

void FlushFolderEntries(const QString& folder) {
    if (Injected(FileIo::Operation::Flush, folder)) {
        throw SaveFileError(FileErrorMessage(folder, kFlushFailed, kInjectedReason));
    }
    SystemError error;
    if (!SystemFile::FlushFolder(folder, error)) {
        throw SaveFileError(FileErrorMessage(folder, kFlushFailed, SystemErrorReason(error)));
    }
}

qint64 RegularFileSize(const QString& path) {
    const QFileInfo info(path);
    // An empty file gives 0, so callers must test for a negative value, not for zero, to find a
    // missing one.
    return info.isFile() ? info.size() : -1;
}
