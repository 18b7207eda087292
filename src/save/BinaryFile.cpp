#include "BinaryFile.h"

#include "SaveError.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace FileIo {
std::function<bool(Operation)> FaultHook;
} // namespace FileIo

namespace {

bool Injected(FileIo::Operation op) {
    return FileIo::FaultHook && FileIo::FaultHook(op);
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
    if (Injected(FileIo::Operation::Open)) {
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
    if (Injected(FileIo::Operation::Read)) {
        Fail(QStringLiteral("読み込めませんでした"), kInjectedReason);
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
    if (Injected(FileIo::Operation::Write)) {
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
    if (Injected(FileIo::Operation::Flush)) {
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
    const QString shown = reason.isEmpty() ? QStringLiteral("不明な入出力エラー") : reason;
    throw SaveFileError(QStringLiteral("ファイル「%1」を%2。\n理由：%3")
                            .arg(QDir::toNativeSeparators(Path_), what, shown));
}

namespace {

// The stretches [begin, end) where the two images differ.
std::vector<std::pair<qint64, qint64>> DifferingRuns(const QByteArray& before,
                                                     const QByteArray& after) {
    std::vector<std::pair<qint64, qint64>> runs;
    const qsizetype size = std::min(before.size(), after.size());
    qsizetype i = 0;
    while (i < size) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && before[end] != after[end]) {
            ++end;
        }
        runs.emplace_back(i, end);
        i = end;
    }
    return runs;
}

} // namespace

bool WriteChangedBytes(BinaryFile& file, const QByteArray& before, const QByteArray& after) {
    const auto runs = DifferingRuns(before, after);
    if (runs.empty()) {
        return false;
    }
    std::size_t begun = 0; // runs that may have changed on disk
    try {
        for (const auto& [begin, end] : runs) {
            ++begun;
            file.Write(begin, after.constData() + begin, end - begin);
        }
        file.Flush();
    } catch (const SaveFileError& error) {
        bool restored = true;
        try {
            for (std::size_t r = 0; r < begun; ++r) {
                const auto [begin, end] = runs[r];
                file.Write(begin, before.constData() + begin, end - begin);
            }
            file.Flush();
        } catch (const SaveFileError&) {
            restored = false;
        }
        throw SaveWriteError(error.Message, restored);
    }
    return true;
}

qint64 RegularFileSize(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() ? info.size() : -1;
}
