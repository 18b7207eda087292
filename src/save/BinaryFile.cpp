#include "BinaryFile.h"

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
    if (!File_.seek(offset)) {
        Fail(QStringLiteral("書き込めませんでした"), File_.errorString());
    }
    qint64 done = 0;
    while (done < count) {
        const qint64 n = File_.write(data + done, count - done);
        if (n <= 0) {
            Fail(QStringLiteral("書き込めませんでした"), File_.errorString());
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

// The stretches to write: each run of adjacent owned spans, narrowed to its
// first and last changed byte.
std::vector<ByteSpan> ChangedStretches(const QByteArray& before, const QByteArray& after,
                                       std::vector<ByteSpan> owned) {
    std::sort(owned.begin(), owned.end(),
              [](const ByteSpan& a, const ByteSpan& b) { return a.Begin < b.Begin; });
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
        if (first < last) {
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
    std::size_t begun = 0; // stretches that may have changed on disk
    try {
        for (const ByteSpan& s : stretches) {
            ++begun;
            file.Write(s.Begin, after.constData() + s.Begin, s.End - s.Begin);
        }
        file.Flush();
    } catch (const SaveFileError& error) {
        bool restored = true;
        try {
            for (std::size_t r = 0; r < begun; ++r) {
                const ByteSpan& s = stretches[r];
                file.Write(s.Begin, before.constData() + s.Begin, s.End - s.Begin);
            }
            file.Flush();
        } catch (const SaveFileError&) {
            restored = false;
        }
        throw SaveWriteError(error.Message, restored);
    }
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
