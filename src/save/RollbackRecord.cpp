#include "save/RollbackRecord.h"

#include "save/BinaryFile.h"
#include "save/ByteOrder.h"
#include "save/Checksum.h"
#include "save/SaveError.h"
#include "save/SystemFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>

QString RecordFolderOverride;

namespace {

// A record: "VORMEL-ROLLBACK3", then little-endian 64-bit numbers and bytes:
// the length of the path's UTF-8 form and the path, the save's length, its
// length after the write, the number of stretches, and per stretch its
// offset, its size, its old and its new bytes (where a stretch lies beyond
// the old or the new length, zeros stand for the bytes that are not there);
// last the CRC-32 (as zip and PNG have it, little-endian) of all that, so
// that a record cut short or damaged is never taken for a whole one. Records
// of earlier versions have no length after the write (it is the length):
// "VORMEL-ROLLBACK2" ends in the CRC-32, "VORMEL-ROLLBACK1" in the SHA-1,
// which cost a save of many fields more than its own writes; both are still
// read. The record file is written in place, so an earlier, longer record's
// last bytes may follow: they are not read. A record file that begins with
// as many zero bytes as the name has (or is empty) tells of nothing: it was
// cleared.
constexpr char kMagic[] = "VORMEL-ROLLBACK3";
constexpr char kMagicCrc[] = "VORMEL-ROLLBACK2";
constexpr char kMagicSha1[] = "VORMEL-ROLLBACK1";
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;
constexpr qsizetype kCrcSize = 4;
constexpr qsizetype kSha1Size = 20;
constexpr char kCleared[kMagicSize] = {};

QByteArray Crc32Bytes(QByteArrayView bytes) {
    std::uint8_t out[kCrcSize];
    WriteU32Le(out, Crc32(bytes));
    return QByteArray(reinterpret_cast<const char*>(out), kCrcSize);
}

bool StartsARecord(QByteArrayView start) {
    return start.startsWith(QByteArrayView(kMagic, kMagicSize)) ||
           start.startsWith(QByteArrayView(kMagicCrc, kMagicSize)) ||
           start.startsWith(QByteArrayView(kMagicSha1, kMagicSize));
}

struct Record {
    QString Path;
    qint64 Length = 0;
    qint64 NewLength = 0;
    std::vector<RecordedSpan> Spans;
};

// The save's full path. Not resolved through links: that would cost a load
// a system call on each part of the path.
QString AbsolutePath(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

void PutNumber(QByteArray& out, qint64 value) {
    std::uint8_t bytes[8];
    WriteU64Le(bytes, static_cast<std::uint64_t>(value));
    out.append(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

QByteArray Encode(const Record& record) {
    const QByteArray path = record.Path.toUtf8();
    qsizetype size = kMagicSize + 8 + path.size() + 24 + kCrcSize;
    for (const RecordedSpan& span : record.Spans) {
        size += 16 + span.Old.size() + span.New.size();
    }
    QByteArray out;
    out.reserve(size);
    out.append(kMagic, kMagicSize);
    PutNumber(out, path.size());
    out.append(path);
    PutNumber(out, record.Length);
    PutNumber(out, record.NewLength);
    PutNumber(out, static_cast<qint64>(record.Spans.size()));
    for (const RecordedSpan& span : record.Spans) {
        PutNumber(out, span.Offset);
        PutNumber(out, span.Old.size());
        out.append(span.Old);
        out.append(span.New);
    }
    out.append(Crc32Bytes(out));
    return out;
}

// Reads a record, checking every length against what is there.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : Bytes_(bytes) {}
    std::optional<qint64> Number() {
        if (Bytes_.size() - At_ < 8) {
            return std::nullopt;
        }
        const std::uint64_t u =
            ReadU64Le(reinterpret_cast<const std::uint8_t*>(Bytes_.constData()) + At_);
        At_ += 8;
        return static_cast<qint64>(u);
    }
    std::optional<QByteArray> Take(qint64 count) {
        if (count < 0 || count > Bytes_.size() - At_) {
            return std::nullopt;
        }
        const QByteArray part = Bytes_.mid(At_, count);
        At_ += count;
        return part;
    }
    qsizetype At() const { return At_; }

private:
    const QByteArray& Bytes_;
    qsizetype At_ = 0;
};

std::optional<Record> Decode(const QByteArray& bytes) {
    if (!StartsARecord(bytes)) {
        return std::nullopt;
    }
    Reader in(bytes);
    in.Take(kMagicSize);
    Record record;
    const auto pathSize = in.Number();
    const auto path = pathSize ? in.Take(*pathSize) : std::nullopt;
    const auto length = in.Number();
    const auto newLength = bytes.startsWith(kMagic) ? in.Number() : length;
    const auto count = in.Number();
    if (!path || !length || !newLength || !count || *count < 0) {
        return std::nullopt;
    }
    record.Path = QString::fromUtf8(*path);
    record.Length = *length;
    record.NewLength = *newLength;
    for (qint64 i = 0; i < *count; ++i) {
        const auto offset = in.Number();
        const auto size = in.Number();
        const auto old = size ? in.Take(*size) : std::nullopt;
        const auto now = size ? in.Take(*size) : std::nullopt;
        if (!offset || !old || !now || *offset < 0) {
            return std::nullopt;
        }
        record.Spans.push_back({*offset, *old, *now});
    }
    const qsizetype end = in.At();
    const bool sha1 = bytes.startsWith(kMagicSha1);
    const qsizetype sumSize = sha1 ? kSha1Size : kCrcSize;
    if (bytes.size() - end < sumSize) {
        return std::nullopt;
    }
    const QByteArrayView body = QByteArrayView(bytes).first(end);
    const QByteArray sum =
        sha1 ? QCryptographicHash::hash(body, QCryptographicHash::Sha1) : Crc32Bytes(body);
    if (sum != QByteArrayView(bytes).sliced(end, sumSize)) {
        return std::nullopt;
    }
    return record;
}

// What the save's record file holds.
enum class RecordState { None, Pending, Unreadable };

// Reads the record file at path: none where there is no such file or it was
// cleared, which costs a load one or three system calls (open, read of the
// first bytes, close); bytes holds the whole record where it tells of a
// write.
RecordState ReadRecord(const QString& path, QByteArray& bytes) {
    if (path.isEmpty()) {
        return RecordState::None;
    }
    char start[kMagicSize];
    SystemError error;
    const qint64 n = SystemFile::ReadStart(path, start, kMagicSize, error);
    if (n < 0) {
        return error.Code == ENOENT ? RecordState::None : RecordState::Unreadable;
    }
    if (n == 0 || QByteArrayView(start, n) == QByteArrayView(kCleared, kMagicSize)) {
        return RecordState::None;
    }
    if (!StartsARecord(QByteArrayView(start, n))) {
        return RecordState::Unreadable;
    }
    SystemFile::ExistingFile file;
    if (!file.Open(path, false, error) || !file.IsRegular()) {
        return RecordState::Unreadable;
    }
    bytes.resize(file.Size());
    const qint64 read = file.ReadAt(0, bytes.data(), bytes.size(), error);
    bytes.truncate(std::max<qint64>(read, 0));
    return StartsARecord(bytes) ? RecordState::Pending : RecordState::Unreadable;
}

// Moves the record out of the way, under a name no load looks for, and
// says why the file was left alone.
QString SetAside(const QString& path, AsideReason reason) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QLatin1Char('-') + stamp + QStringLiteral(".set-aside");
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside = path + QLatin1Char('-') + stamp + QStringLiteral("-%1.set-aside").arg(n);
    }
    const bool moved = QFile::rename(path, aside);
    return SetAsideNotice(reason, moved ? aside : path);
}

} // namespace

QString RecordFolder() {
    if (!RecordFolderOverride.isEmpty()) {
        return RecordFolderOverride;
    }
    // The editor's data folder by its own name, so that the command-line
    // tool, which has another, finds the same records.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/vormel-editor/rollback");
}

QString RecordPath(const QString& savePath) {
    const QString folder = RecordFolder();
    if (folder.isEmpty()) {
        return QString();
    }
    // Every load asks again for the same save's record: the last answer is
    // kept (for a full path only, which names the same file from any current
    // folder).
    static QString lastSave;
    static QString lastFolder;
    static QString lastRecord;
    if (savePath == lastSave && folder == lastFolder && !lastRecord.isEmpty()) {
        return lastRecord;
    }
    const QByteArray hash =
        QCryptographicHash::hash(AbsolutePath(savePath).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    QString record =
        folder + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".rollback");
    if (QDir::isAbsolutePath(savePath)) {
        lastSave = savePath;
        lastFolder = folder;
        lastRecord = record;
    }
    return record;
}

RollbackRecord::RollbackRecord(const QString& savePath, qint64 length, qint64 newLength,
                               const std::vector<RecordedSpan>& spans) {
    const QString folder = RecordFolder();
    const QString path = RecordPath(savePath);
    if (folder.isEmpty()) {
        throw SaveFileError(FileErrorMessage(savePath, FileAction::Write, NoDataFolderReason()));
    }
    const QByteArray bytes = Encode({AbsolutePath(savePath), length, newLength, spans});
    if (RegularFileSize(path) < 0) {
        // The save's first record: its file, empty, takes its name only
        // once it is on the disk, and the folder is flushed after.
        SystemError error;
        if (!SystemFile::MakePrivateFolder(folder, error)) {
            throw SaveFileError(
                FileErrorMessage(folder, FileAction::Create, SystemErrorReason(error)));
        }
        WriteWholeFile(path, QByteArray(), 0600); // it will hold the save's bytes
    }
    File_ = std::make_unique<BinaryFile>(path, BinaryFile::Mode::ReadWrite);
    try {
        File_->Write(0, bytes.constData(), bytes.size());
        File_->FlushData();
    } catch (const SaveFileError&) {
        Clear(); // written, perhaps, but not known to be on the disk
        throw;
    }
}

RollbackRecord::~RollbackRecord() = default;

namespace {

// Not flushed, and a clear that fails is let be: a record left whole tells
// of a write whose stretches all hold the bytes it left there (all new, or
// all put back), and the next load clears it then.
void ClearRecordFile(BinaryFile& file) {
    try {
        file.Write(0, kCleared, kMagicSize);
    } catch (const SaveFileError&) {
    }
}

void ClearRollbackRecord(const QString& savePath) {
    try {
        BinaryFile file(RecordPath(savePath), BinaryFile::Mode::ReadWrite);
        ClearRecordFile(file);
    } catch (const SaveFileError&) {
    }
}

} // namespace

void RollbackRecord::Clear() {
    ClearRecordFile(*File_);
}

std::optional<QString> RecoverInterruptedWrite(const QString& savePath) {
    const QString path = RecordPath(savePath);
    QByteArray bytes;
    const RecordState state = ReadRecord(path, bytes);
    if (state == RecordState::None) {
        return std::nullopt;
    }
    const std::optional<Record> record =
        state == RecordState::Pending ? Decode(bytes) : std::nullopt;
    if (!record || record->Path != AbsolutePath(savePath)) {
        return SetAside(path, AsideReason::Unreadable);
    }

    // Which stretches still hold their old bytes, and whether each byte is
    // old or new: any other byte was written by someone else since. A write
    // that changes the length sets it in one step, so the file has the old
    // length or the new one; a stretch reaches only as far as the file.
    bool allNew = true;
    std::vector<bool> toPutBack;
    qint64 size = 0;
    {
        BinaryFile file(savePath, BinaryFile::Mode::Read);
        size = file.Size();
        if (size != record->Length && size != record->NewLength) {
            return SetAside(path, AsideReason::OtherLength);
        }
        for (const RecordedSpan& span : record->Spans) {
            const QByteArray now = file.ReadUpTo(span.Offset, span.Old.size());
            if (now.size() != std::clamp<qint64>(size - span.Offset, 0, span.Old.size())) {
                return SetAside(path, AsideReason::OtherLength);
            }
            for (qsizetype i = 0; i < now.size(); ++i) {
                if (now[i] != span.Old[i] && now[i] != span.New[i]) {
                    return SetAside(path, AsideReason::WrittenSince);
                }
            }
            const qint64 oldSize =
                std::clamp<qint64>(record->Length - span.Offset, 0, span.Old.size());
            allNew = allNew && size == record->NewLength && now == span.New.first(now.size());
            toPutBack.push_back(now.size() < oldSize || now != span.Old.first(now.size()));
        }
    }
    if (allNew) {
        // The write was complete: only its record was left.
        ClearRollbackRecord(savePath);
        return std::nullopt;
    }
    if (size != record->Length ||
        std::find(toPutBack.begin(), toPutBack.end(), true) != toPutBack.end()) {
        try {
            BinaryFile file(savePath, BinaryFile::Mode::ReadWrite);
            if (size != record->Length) {
                file.Resize(record->Length);
            }
            for (std::size_t k = 0; k < record->Spans.size(); ++k) {
                const RecordedSpan& span = record->Spans[k];
                const qint64 oldSize =
                    std::clamp<qint64>(record->Length - span.Offset, 0, span.Old.size());
                if (toPutBack[k] && oldSize > 0) {
                    file.Write(span.Offset, span.Old.constData(), oldSize);
                }
            }
            file.Flush();
        } catch (const SaveFileError& error) {
            throw SaveFileError(RecoveryFailedMessage(error.Message, path));
        }
    }
    ClearRollbackRecord(savePath);
    return kRolledBackNotice.toString();
}

std::optional<QString> PendingRollbackRecord(const QString& savePath) {
    const QString path = RecordPath(savePath);
    QByteArray bytes;
    if (ReadRecord(path, bytes) == RecordState::None) {
        return std::nullopt;
    }
    return path;
}
