#include "BinaryFile.h"

#include "DiskSync.h"
#include "RollbackRecord.h"
#include "SaveError.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <utility>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace FileIo {
std::function<bool(Operation, const QString& path)> FaultHook;
std::function<std::optional<qint64>(const QString& path)> ShortReadHook;
} // namespace FileIo

namespace {

bool Injected(FileIo::Operation op, const QString& path) {
    return FileIo::FaultHook && FileIo::FaultHook(op, path);
}

const QString kInjectedReason = QStringLiteral("入出力エラー（テストによる）");

} // namespace

BinaryFile::BinaryFile(const QString& path, Mode mode) : Path_(path), File_(path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        Fail(QStringLiteral("開けませんでした"), QStringLiteral("ファイルがありません"));
    }
    if (info.isDir()) {
        Fail(QStringLiteral("開けませんでした"), QStringLiteral("フォルダーです"));
    }
    if (Injected(FileIo::Operation::Open, Path_)) {
        Fail(QStringLiteral("開けませんでした"), kInjectedReason);
    }
    QIODevice::OpenMode flags = QIODevice::Unbuffered | QIODevice::ExistingOnly;
    flags |= mode == Mode::Read ? QIODevice::ReadOnly : QIODevice::ReadWrite;
    if (!File_.open(flags)) {
        Fail(QStringLiteral("開けませんでした"), File_.errorString());
    }
}

qint64 BinaryFile::Size() const {
    return File_.size();
}

QByteArray BinaryFile::Read(qint64 offset, qint64 count) {
    if (Injected(FileIo::Operation::Read, Path_)) {
        Fail(QStringLiteral("読み込めませんでした"), kInjectedReason);
    }
    if (FileIo::ShortReadHook) {
        if (const std::optional<qint64> end = FileIo::ShortReadHook(Path_)) {
            count = std::clamp<qint64>(*end - offset, 0, count);
        }
    }
    if (!File_.seek(offset)) {
        Fail(QStringLiteral("読み込めませんでした"), File_.errorString());
    }
    QByteArray data(count, Qt::Uninitialized);
    qint64 done = 0;
    while (done < count) {
        const qint64 n = File_.read(data.data() + done, count - done);
        if (n <= 0) {
            Fail(QStringLiteral("読み込めませんでした"),
                 n < 0 ? File_.errorString() : QStringLiteral("ファイルが途中で終わっています"));
        }
        done += n;
    }
    return data;
}

void BinaryFile::Write(qint64 offset, const char* data, qint64 count) {
    if (Injected(FileIo::Operation::Write, Path_)) {
        Fail(QStringLiteral("書き込めませんでした"), kInjectedReason);
    }
    // One positioned write, no seek before it (the file is unbuffered, so
    // QFile holds nothing that this could pass).
    qint64 done = 0;
    while (done < count) {
        const qint64 n =
            DiskSync::WriteAt(File_.handle(), offset + done, data + done, count - done);
        if (n <= 0) {
            Fail(QStringLiteral("書き込めませんでした"), DiskSync::LastError());
        }
        done += n;
    }
}

void BinaryFile::Flush() {
    if (Injected(FileIo::Operation::Flush, Path_)) {
        Fail(QStringLiteral("ディスクへ書き出せませんでした"), kInjectedReason);
    }
    bool ok = File_.flush();
#ifdef Q_OS_WIN
    ok = ok && _commit(File_.handle()) == 0;
#else
    ok = ok && ::fsync(File_.handle()) == 0;
#endif
    if (!ok) {
        Fail(QStringLiteral("ディスクへ書き出せませんでした"), File_.errorString());
    }
}

void BinaryFile::Fail(const QString& what, const QString& reason) const {
    throw SaveFileError(FileErrorMessage(Path_, what, reason));
}

namespace {

constexpr qint64 kMergeGap = 64;

// The stretches to write: each run of adjacent owned spans, narrowed to its
// first and last changed byte, and neighbours merged across a small gap.
std::vector<ByteSpan> ChangedStretches(const QByteArray& before, const QByteArray& after,
                                       std::vector<ByteSpan> owned) {
    // The callers' lists are sorted once, where they are built.
    const auto byBegin = [](const ByteSpan& a, const ByteSpan& b) { return a.Begin < b.Begin; };
    if (!std::is_sorted(owned.begin(), owned.end(), byBegin)) {
        std::sort(owned.begin(), owned.end(), byBegin);
    }
    std::vector<ByteSpan> merged;
    for (const ByteSpan& span : owned) {
        if (!merged.empty() && span.Begin <= merged.back().End) {
            merged.back().End = std::max(merged.back().End, span.End);
        } else {
            merged.push_back(span);
        }
    }
    const qint64 size = std::min(before.size(), after.size());
    std::vector<ByteSpan> stretches;
    for (const ByteSpan& span : merged) {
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
    //      stretch, is durable (written, flushed, renamed into place, its
    //      folder flushed);
    //   2. then the stretches are written into the save;
    //   3. then the save is flushed;
    //   4. only then is the record removed.
    // Cut off before 2, the save is untouched; between 2 and 4 the next load
    // finds the record and puts the old bytes back (or keeps the new ones
    // where every stretch holds them); after 4 the save is complete on disk.
    std::vector<RecordedSpan> recorded;
    for (const ByteSpan& s : stretches) {
        recorded.push_back({s.Begin, bytes(before, s), bytes(after, s)});
    }
    try {
        WriteRollbackRecord(file.Path(), file.Size(), recorded);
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
            RemoveRollbackRecord(file.Path());
        } // else the record stays, and the next load puts the old bytes back
        throw SaveWriteError(error.Message, restored, changed > 0);
    }
    RemoveRollbackRecord(file.Path());
    return true;
}

void WriteWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    const auto fail = [&](const QString& what, const QString& reason) {
        file.cancelWriting();
        throw SaveFileError(FileErrorMessage(path, what, reason));
    };
    if (Injected(FileIo::Operation::Open, path)) {
        fail(QStringLiteral("作れませんでした"), kInjectedReason);
    }
    if (!file.open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("作れませんでした"), file.errorString());
    }
    if (Injected(FileIo::Operation::Write, path)) {
        fail(QStringLiteral("書き込めませんでした"), kInjectedReason);
    }
    if (file.write(bytes) != bytes.size()) {
        fail(QStringLiteral("書き込めませんでした"), file.errorString());
    }
    if (Injected(FileIo::Operation::Flush, path)) {
        fail(QStringLiteral("ディスクへ書き出せませんでした"), kInjectedReason);
    }
    if (!file.commit()) {
        fail(QStringLiteral("ディスクへ書き出せませんでした"), file.errorString());
    }
}

qint64 RegularFileSize(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() ? info.size() : -1;
}
