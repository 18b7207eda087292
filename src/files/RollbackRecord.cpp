#include "files/RollbackRecord.h"

#include "bytes/ByteOrder.h"
#include "files/BinaryFile.h"
#include "files/Checksum.h"
#include "files/DataFolder.h"
#include "files/SaveError.h"
#include "files/SystemFile.h"
#include "files/TestSeams.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

namespace {

// A record: "VORMEL-ROLLBACK4", then little-endian 64-bit numbers and bytes:
// the save's identity (volume, index), the length of the path's UTF-8 form
// and the path, the save's length before and after the write, the number of
// stretches, and per stretch its offset, its size, its old and its new bytes
// (zeros where a stretch lies past the old or the new length); last the
// CRC-32 (as zip and PNG have it, little-endian) of all that, so that a
// record cut short or damaged is never taken for a whole one. Records of
// earlier versions are still read, with one length: "VORMEL-ROLLBACK3",
// "VORMEL-ROLLBACK2" without the identity, "VORMEL-ROLLBACK1" without it and
// with the SHA-1 instead of the CRC. The record file is
// written in place, so an earlier, longer record's last bytes may follow:
// they are not read. A record file that begins with as many zero bytes as
// the name has (or is empty) tells of nothing: it was cleared.
constexpr char kMagic[] = "VORMEL-ROLLBACK4";
constexpr char kMagicOneLength[] = "VORMEL-ROLLBACK3";
constexpr char kMagicCrc[] = "VORMEL-ROLLBACK2";
constexpr char kMagicSha1[] = "VORMEL-ROLLBACK1";
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;
constexpr qsizetype kCrcSize = 4;
constexpr qsizetype kSha1Size = 20;
constexpr char kCleared[kMagicSize] = {};
// No stretch reaches this far: the save's layout is far shorter.
constexpr qint64 kFarthestStretchEnd = qint64{1} << 31;

QByteArray Crc32Bytes(QByteArrayView bytes) {
    std::uint8_t out[kCrcSize];
    WriteU32Le(out, Crc32(bytes));
    return QByteArray(reinterpret_cast<const char*>(out), kCrcSize);
}

bool StartsARecord(QByteArrayView start) {
    for (const char* magic : {kMagic, kMagicOneLength, kMagicCrc, kMagicSha1}) {
        if (start.startsWith(QByteArrayView(magic, kMagicSize))) {
            return true;
        }
    }
    return false;
}

bool IsCleared(QByteArrayView start) {
    return start.isEmpty() || start == QByteArrayView(kCleared, kMagicSize);
}

// The save's full path. Not resolved through links: a record is found by
// the file's identity, and the path only names the file in messages.
QString AbsolutePath(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

void PutNumber(QByteArray& out, qint64 value) {
    std::uint8_t bytes[8];
    WriteU64Le(bytes, static_cast<std::uint64_t>(value));
    out.append(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

// Reads a record, checking every length against what is there.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : Bytes_(bytes) {}
    std::optional<qint64> Number() {
        if (Bytes_.size() - At_ < 8) {
            return std::nullopt;
        }
        const std::uint64_t u =
            ReadU64Le(reinterpret_cast<const std::uint8_t*>(Bytes_.data()) + At_);
        At_ += 8;
        return static_cast<qint64>(u);
    }
    std::optional<QByteArrayView> Take(qint64 count) {
        if (count < 0 || count > Bytes_.size() - At_) {
            return std::nullopt;
        }
        const QByteArrayView part = Bytes_.sliced(At_, static_cast<qsizetype>(count));
        At_ += static_cast<qsizetype>(count);
        return part;
    }
    qsizetype At() const { return At_; }

private:
    QByteArrayView Bytes_;
    qsizetype At_ = 0;
};

// The record's name in its folder: the save's identity, in hexadecimal.
QString RecordName(const FileIdentity& identity) {
    // "%016llx-%016llx.rollback", without the cost of a format.
    char name[] = "0000000000000000-0000000000000000.rollback";
    for (const auto& [value, at] : {std::pair{identity.Volume, 0}, std::pair{identity.Index, 17}}) {
        for (int digit = 0; digit < 16; ++digit) {
            name[at + 15 - digit] = "0123456789abcdef"[(value >> (4 * digit)) & 0xF];
        }
    }
    return QString::fromLatin1(name);
}

// The name earlier versions gave a save's record: from the save's full
// path as given. Every load looks for it, mostly of the same save: the name
// of the last full path is kept (a relative path's depends on the working
// folder, so it is made each time).
QString EarlierRecordName(const QString& savePath) {
    thread_local QString lastPath;
    thread_local QString lastName;
#ifdef Q_OS_WIN
    // Neither "C:name" nor "/name": both take part of the working folder.
    const bool full = (savePath.size() > 2 && savePath[1] == u':' &&
                       (savePath[2] == u'/' || savePath[2] == u'\\')) ||
                      savePath.startsWith(QLatin1String("//")) ||
                      savePath.startsWith(QLatin1String("\\\\"));
#else
    const bool full = savePath.startsWith(u'/');
#endif
    if (full && savePath == lastPath) {
        return lastName;
    }
    const QByteArray hash =
        QCryptographicHash::hash(AbsolutePath(savePath).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    QString name = QString::fromLatin1(hash) + QStringLiteral(".rollback");
    if (full) {
        lastPath = savePath;
        lastName = name;
    }
    return name;
}

} // namespace

QByteArray EncodeRecord(const RecordContents& record) {
    const QByteArray path = record.Path.toUtf8();
    qsizetype size = kMagicSize + 16 + 8 + path.size() + 24 + kCrcSize;
    for (const RecordedSpan& span : record.Spans) {
        size += 16 + span.Old.size() + span.New.size();
    }
    QByteArray out;
    out.reserve(size);
    out.append(kMagic, kMagicSize);
    const FileIdentity identity = record.Identity.value_or(FileIdentity{});
    PutNumber(out, static_cast<qint64>(identity.Volume));
    PutNumber(out, static_cast<qint64>(identity.Index));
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

std::optional<RecordContents> DecodeRecord(QByteArrayView bytes) {
    if (!StartsARecord(bytes) || bytes.size() > kLongestRecord) {
        return std::nullopt;
    }
    const bool twoLengths = bytes.startsWith(QByteArrayView(kMagic, kMagicSize));
    const bool withIdentity =
        twoLengths || bytes.startsWith(QByteArrayView(kMagicOneLength, kMagicSize));
    const bool sha1 = bytes.startsWith(QByteArrayView(kMagicSha1, kMagicSize));
    Reader in(bytes);
    in.Take(kMagicSize);
    RecordContents record;
    if (withIdentity) {
        const auto volume = in.Number();
        const auto index = in.Number();
        if (!volume || !index) {
            return std::nullopt;
        }
        record.Identity = FileIdentity{static_cast<quint64>(*volume), static_cast<quint64>(*index)};
    }
    const auto pathSize = in.Number();
    const auto path =
        pathSize && *pathSize <= kLongestRecordedPath ? in.Take(*pathSize) : std::nullopt;
    const auto length = in.Number();
    const auto newLength = twoLengths ? in.Number() : length;
    const auto count = in.Number();
    // Each stretch takes 16 bytes at least: a count beyond what the bytes
    // can hold is refused before anything is reserved for it.
    if (!path || !length || !newLength || !count || *length < 0 || *newLength < 0 || *count < 0 ||
        *count > (bytes.size() - in.At()) / 16) {
        return std::nullopt;
    }
    record.Path = QString::fromUtf8(*path);
    record.Length = *length;
    record.NewLength = *newLength;
    const qint64 longer = std::max(record.Length, record.NewLength);
    record.Spans.reserve(static_cast<std::size_t>(*count));
    for (qint64 i = 0; i < *count; ++i) {
        const auto offset = in.Number();
        const auto size = in.Number();
        // Inside the save and short of 2^31, checked without overflow.
        if (!offset || !size || *offset < 0 || *size < 0 || *offset > longer ||
            *size > longer - *offset || *offset + *size > kFarthestStretchEnd) {
            return std::nullopt;
        }
        const auto old = in.Take(*size);
        const auto now = in.Take(*size);
        if (!old || !now) {
            return std::nullopt;
        }
        record.Spans.push_back({*offset, old->toByteArray(), now->toByteArray()});
    }
    const qsizetype end = in.At();
    const qsizetype sumSize = sha1 ? kSha1Size : kCrcSize;
    if (bytes.size() - end < sumSize) {
        return std::nullopt;
    }
    const QByteArrayView body = bytes.first(end);
    const QByteArray sum =
        sha1 ? QCryptographicHash::hash(body, QCryptographicHash::Sha1) : Crc32Bytes(body);
    if (sum != bytes.sliced(end, sumSize)) {
        return std::nullopt;
    }
    return record;
}

QString RecordFolder() {
    if (!Seams().RecordFolder.isEmpty()) {
        return Seams().RecordFolder;
    }
    return EditorDataFolder(QStringLiteral("rollback"));
}

QString RecordPath(const QString& savePath) {
    const QString folder = RecordFolder();
    FileIdentity identity;
    SystemError error;
    if (folder.isEmpty() || !SystemFile::IdentityOfPath(savePath, identity, error)) {
        return QString();
    }
    return folder + QLatin1Char('/') + RecordName(identity);
}

namespace {

// Moves what is at path out of the way, under a name no load looks for:
// the new name, or none where it could not be moved.
std::optional<QString> MoveAside(const QString& path) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QLatin1Char('-') + stamp + QStringLiteral(".set-aside");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n) {
        aside = path + QLatin1Char('-') + stamp + QStringLiteral("-%1.set-aside").arg(n);
    }
    SystemError error;
    if (!SystemFile::RenameOver(path, aside, error)) {
        return std::nullopt;
    }
    return aside;
}

// Moves the record at path out of the way, and says why the file was left
// alone (recordedSave: see SetAsideReason).
QString SetAside(const QString& path, SetAsideReason why, const QString& recordedSave = QString()) {
    return RecordSetAsideNotice(why, MoveAside(path).value_or(path), recordedSave);
}

// The message for a record folder that cannot be read, or that is no folder.
QString FolderMessage(const QString& folder, const SystemError& error) {
    return FileErrorMessage(folder, FileAction::ReadAsRecordFolder, SystemErrorReason(error));
}

// Waits, a bounded time, for the record file's lock: false where another
// editor still holds it then.
bool WaitForLock(BinaryFile& record) {
    const auto until = std::chrono::steady_clock::now() + Seams().RecordLockWait;
    const auto tryLock = [&record] {
        try {
            return record.TryLock();
        } catch (const SaveFileError&) {
            // A file system without locks (some network shares): the write
            // goes ahead as it would with one editor, unlocked.
            return true;
        }
    };
    while (!tryLock()) {
        if (const auto& busy = Seams().RecordLockBusy) {
            busy();
        }
        if (std::chrono::steady_clock::now() >= until) {
            return tryLock();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Clears the record (its first bytes zero), not flushed: a record left
// whole tells of a write whose stretches all hold the bytes it left there
// (all new, or all put back), and the next load clears it then. False where
// the clear failed.
bool ClearRecordFile(BinaryFile& file) {
    try {
        file.Write(0, kCleared, kMagicSize);
        return true;
    } catch (const SaveFileError&) {
        return false;
    }
}

// What a look at a pending record came to.
struct Outcome {
    std::optional<QString> Notice; // for the user
    bool Untouched = true;         // the save holds the bytes it held before
    bool PutBack = false;          // old bytes were put back into the save
};

// Handles the pending record, read as bytes from the record file open as
// record (locked) at recordPath, of the save at savePath whose identity is
// identity: puts the old bytes back, keeps the new ones, or sets the record
// aside. earlier: the record has the name of an earlier version, and goes
// once it is handled.
Outcome Resolve(BinaryFile& record, const QString& recordPath,
                const std::optional<QByteArray>& bytes, const QString& savePath,
                const FileIdentity& identity, bool earlier) {
    if (!bytes) {
        return {SetAside(recordPath, SetAsideReason::TooLong), true};
    }
    const std::optional<RecordContents> contents = DecodeRecord(*bytes);
    if (!contents) {
        return {SetAside(recordPath, SetAsideReason::Unreadable), true};
    }
    if (earlier && contents->Path != AbsolutePath(savePath)) {
        return {SetAside(recordPath, SetAsideReason::OtherFile), true};
    }
    if (!earlier) {
        // Found by the save's identity; the file the record's path names
        // must be that file still, or the save was replaced since (and its
        // identity came to another file).
        FileIdentity named;
        SystemError error;
        if (contents->Identity != identity ||
            !SystemFile::IdentityOfPath(contents->Path, named, error) || named != identity) {
            return {SetAside(recordPath, SetAsideReason::SaveNotThere, contents->Path), true};
        }
    }

    // Which stretches still hold their old bytes, and whether each byte is
    // old or new: any other byte was written by someone else since. A write
    // that changes the length sets it in one step, so the file has the old
    // length or the new one; a stretch reaches only as far as the file.
    bool allNew = true;
    std::vector<bool> toPutBack;
    qint64 size = 0;
    const auto within = [](qint64 end, const RecordedSpan& span) {
        return std::clamp<qint64>(end - span.Offset, 0, span.Old.size());
    };
    {
        BinaryFile file(savePath, BinaryFile::Mode::Read);
        if (file.Identity() != identity) {
            return {std::nullopt, true}; // replaced just now: the next load looks again
        }
        size = file.Size();
        if (size != contents->Length && size != contents->NewLength) {
            return {SetAside(recordPath, SetAsideReason::SizeDiffers), true};
        }
        for (const RecordedSpan& span : contents->Spans) {
            const QByteArray now = file.Read(span.Offset, within(size, span));
            for (qsizetype i = 0; i < now.size(); ++i) {
                if (now[i] != span.Old[i] && now[i] != span.New[i]) {
                    return {SetAside(recordPath, SetAsideReason::RewrittenSince), true};
                }
            }
            allNew = allNew && size == contents->NewLength && now == span.New.first(now.size());
            toPutBack.push_back(now.size() < within(contents->Length, span) ||
                                now != span.Old.first(now.size()));
        }
    }
    const bool putBack =
        !allNew && (size != contents->Length ||
                    std::find(toPutBack.begin(), toPutBack.end(), true) != toPutBack.end());
    {
        // Flushed before the record goes, even where every byte is old
        // already: an earlier put-back whose flush failed may have left them
        // in the system's cache only.
        try {
            BinaryFile file(savePath, BinaryFile::Mode::ReadWrite);
            if (file.Identity() != identity) {
                return {std::nullopt, true}; // replaced just now: the next load looks again
            }
            if (putBack && size != contents->Length) {
                file.Resize(contents->Length);
            }
            for (std::size_t k = 0; putBack && k < contents->Spans.size(); ++k) {
                const RecordedSpan& span = contents->Spans[k];
                const qint64 oldSize = within(contents->Length, span);
                if (toPutBack[k] && oldSize > 0) {
                    file.Write(span.Offset, span.Old.constData(), oldSize);
                }
            }
            file.Flush();
        } catch (const SaveFileError& error) {
            if (!putBack) {
                // Nothing to put back, and nothing to tell: the record stays
                // until the save can be flushed (a read-only save, say).
                return {std::nullopt, !allNew};
            }
            throw SaveFileError(RecordNotPutBackMessage(error.Message, recordPath));
        }
    }
    // Every stretch now holds its old bytes, or (allNew) its new ones: the
    // record has told what it had to tell.
    const bool cleared = (earlier && QFile::remove(recordPath)) || ClearRecordFile(record);
    QStringList notice;
    if (putBack) {
        notice << kRolledBackNotice.toString();
    }
    if (!cleared) {
        notice << RecordNotClearedNotice(recordPath);
    }
    return {notice.isEmpty() ? std::nullopt : std::optional<QString>(notice.join(u'\n')),
            !putBack && !allNew, putBack};
}

// Reads the record file's first kMagicSize bytes.
QByteArray ReadRecordStart(BinaryFile& record) {
    return record.ReadUpTo(0, kMagicSize);
}

// Reads the whole record file, as long as it is now; none where it is
// longer than any record can be (it is never read then).
std::optional<QByteArray> ReadRecordBytes(BinaryFile& record) {
    const qint64 size = record.SizeNow();
    if (size > kLongestRecord) {
        return std::nullopt;
    }
    return record.ReadUpTo(0, size);
}

// A look at the record file at recordPath on behalf of the save: nothing
// where it tells of nothing, else what Resolve made of it, or why it could
// not be looked at.
Outcome LookAt(const QString& folder, const QString& recordPath, const QString& savePath,
               const FileIdentity& identity, bool earlier) {
    SystemError error;
    switch (SystemFile::KindOfEntry(recordPath, error)) {
    case SystemFile::EntryKind::Missing:
        return {};
    case SystemFile::EntryKind::Failed:
        return {FolderMessage(folder, error), true};
    case SystemFile::EntryKind::Other:
        return {SetAside(recordPath, SetAsideReason::NotAFile), true};
    case SystemFile::EntryKind::File:
        break;
    }
    std::unique_ptr<BinaryFile> record;
    try {
        record = std::make_unique<BinaryFile>(recordPath, BinaryFile::Mode::Private);
    } catch (const SaveFileError&) {
        // A data folder that cannot be written: the record is still read.
        try {
            record = std::make_unique<BinaryFile>(recordPath, BinaryFile::Mode::PrivateRead);
        } catch (const SaveFileError& e) {
            return {e.Message, true};
        }
    }
    // Most loads find a cleared record, which takes no lock: a live write's
    // record is whole on the disk before the save's first byte changes.
    if (IsCleared(ReadRecordStart(*record))) {
        return {};
    }
    if (!WaitForLock(*record)) {
        return {AnotherEditorKeepsRecordNotice(), true};
    }
    const std::optional<QByteArray> bytes = ReadRecordBytes(*record); // as it is now, locked
    if (bytes &&
        IsCleared(QByteArrayView(*bytes).first(std::min<qsizetype>(bytes->size(), kMagicSize)))) {
        return {};
    }
    if (bytes && !StartsARecord(*bytes)) {
        return {SetAside(recordPath, SetAsideReason::Unreadable), true};
    }
    return Resolve(*record, recordPath, bytes, savePath, identity, earlier);
}

// Removes what an interrupted first record of an earlier version left: its
// empty file under a temporary name ("<record>.<random>.tmp").
void RemoveLeftoverTemporaries(const QString& folder) {
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("*.rollback.*.tmp")}, QDir::Files | QDir::Hidden)) {
        QFile::remove(dir.filePath(name));
    }
}

} // namespace

RollbackRecord::RollbackRecord(const BinaryFile& save)
    : SavePath_(save.Path()), SaveIdentity_(save.Identity()) {
    const QString folder = RecordFolder();
    if (folder.isEmpty()) {
        throw SaveFileError(RecordNotMadeMessage(
            FileErrorMessage(save.Path(), FileAction::Write, NoDataFolderReason())));
    }
    const QString path = folder + QLatin1Char('/') + RecordName(save.Identity());
    const auto tell = [this](const QString& notice) {
        Notice_ = Notice_ ? *Notice_ + u'\n' + notice : notice;
    };
    std::optional<QString> refusal; // a write cut off earlier was put back first
    try {
        SystemError error;
        SystemFile::EntryKind kind = SystemFile::KindOfEntry(path, error);
        if (kind == SystemFile::EntryKind::Other) {
            // Never written through: a link's target, a folder, a FIFO. One
            // that cannot be moved stays, and the open below refuses it.
            if (const std::optional<QString> aside = MoveAside(path)) {
                tell(RecordPlaceSetAsideNotice(*aside));
            }
            kind = SystemFile::KindOfEntry(path, error);
        }
        if (kind == SystemFile::EntryKind::Failed) {
            throw SaveFileError(FolderMessage(folder, error));
        }
        if (kind != SystemFile::EntryKind::File) {
            // The save's first record: its file, empty, and its folder's
            // entry of it on the disk before it tells of anything.
            if (!SystemFile::MakePrivateFolder(folder, error)) {
                throw SaveFileError(
                    FileErrorMessage(folder, FileAction::Create, SystemErrorReason(error)));
            }
            RemoveLeftoverTemporaries(folder);
        }
        File_ = std::make_unique<BinaryFile>(path, BinaryFile::Mode::Private);
        if (kind != SystemFile::EntryKind::File) {
            FlushFolderEntries(folder);
        }
        if (!WaitForLock(*File_)) {
            throw SaveFileError(AnotherEditorWritingMessage(save.Path()));
        }
        // A record that still tells of a write was left by an editor that
        // ended part-way: it is put back first, and where that changed the
        // save, this write, which the user asked for over the save as it
        // was, is not begun.
        const QByteArray start = ReadRecordStart(*File_);
        if (!IsCleared(start)) {
            const Outcome earlier =
                Resolve(*File_, path, ReadRecordBytes(*File_), save.Path(), save.Identity(), false);
            if (earlier.PutBack) {
                refusal = EarlierWriteChangedSaveMessage(earlier.Notice);
            } else {
                if (earlier.Notice) {
                    tell(*earlier.Notice);
                }
                if (SystemFile::KindOfEntry(path, error) != SystemFile::EntryKind::File) {
                    // Set aside: this write starts its own record file.
                    File_.reset();
                    File_ = std::make_unique<BinaryFile>(path, BinaryFile::Mode::Private);
                    FlushFolderEntries(folder);
                    if (!WaitForLock(*File_)) {
                        throw SaveFileError(AnotherEditorWritingMessage(save.Path()));
                    }
                }
            }
        }
    } catch (const SaveFileError& error) {
        throw SaveFileError(RecordNotMadeMessage(error.Message));
    }
    if (refusal) {
        throw SaveFileError(*refusal);
    }
}

RollbackRecord::~RollbackRecord() = default;

void RollbackRecord::Write(qint64 length, qint64 newLength,
                           const std::vector<RecordedSpan>& spans) {
    const QByteArray bytes =
        EncodeRecord({SaveIdentity_, AbsolutePath(SavePath_), length, newLength, spans});
    try {
        File_->Write(0, bytes.constData(), bytes.size());
        File_->FlushData();
    } catch (const SaveFileError& error) {
        Clear(); // written, perhaps, but not known to be on the disk
        throw SaveFileError(RecordNotMadeMessage(error.Message));
    }
}

void RollbackRecord::Clear() {
    ClearRecordFile(*File_);
}

namespace {

// The records of the save of that identity at savePath, looked at and
// settled: of this version's name, then of the earlier one.
std::optional<QString> Settle(const QString& folder, const QString& savePath,
                              const FileIdentity& identity) {
    QStringList notices;
    for (const bool earlier : {false, true}) {
        const QString name = earlier ? EarlierRecordName(savePath) : RecordName(identity);
        QString path;
        path.reserve(folder.size() + 1 + name.size());
        path.append(folder).append(u'/').append(name);
        const Outcome outcome = LookAt(folder, path, savePath, identity, earlier);
        if (outcome.Notice) {
            notices << *outcome.Notice;
        }
        if (!outcome.Untouched) {
            break; // the save changed: an earlier record no longer fits it
        }
    }
    if (notices.isEmpty()) {
        return std::nullopt;
    }
    notices.removeDuplicates();
    return notices.join(u'\n');
}

} // namespace

std::optional<QString> RecoverInterruptedWrite(const QString& savePath) {
    const QString folder = RecordFolder();
    FileIdentity identity;
    SystemError error;
    if (folder.isEmpty() || !SystemFile::IdentityOfPath(savePath, identity, error)) {
        return std::nullopt; // no record can be found; the load says why it cannot open the file
    }
    return Settle(folder, savePath, identity);
}

std::optional<QString> RecoverInterruptedWrite(const BinaryFile& save) {
    const QString folder = RecordFolder();
    return folder.isEmpty() ? std::nullopt : Settle(folder, save.Path(), save.Identity());
}

std::optional<QString> PendingRollbackRecord(const QString& savePath) {
    const QString folder = RecordFolder();
    FileIdentity identity;
    SystemError error;
    if (folder.isEmpty() || !SystemFile::IdentityOfPath(savePath, identity, error)) {
        return std::nullopt;
    }
    for (const QString& name : {RecordName(identity), EarlierRecordName(savePath)}) {
        const QString path = folder + QLatin1Char('/') + name;
        switch (SystemFile::KindOfEntry(path, error)) {
        case SystemFile::EntryKind::Missing:
            continue;
        case SystemFile::EntryKind::File:
            break;
        default:
            return path;
        }
        try {
            BinaryFile record(path, BinaryFile::Mode::PrivateRead);
            if (IsCleared(ReadRecordStart(record))) {
                continue;
            }
        } catch (const SaveFileError&) {
        }
        return path;
    }
    return std::nullopt;
}
