#include "files/RollbackRecord.h"

#include "bytes/ByteOrder.h"
#include "files/BinaryFile.h"
#include "files/Checksum.h"
#include "files/DataFolder.h"
#include "files/SaveError.h"
#include "files/SystemFile.h"
#include "files/TestSeams.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

namespace {

// A record: "VORMEL-ROLLBACK4", then little-endian 64-bit numbers and bytes:
// the save's identity (volume, index), the length of the path's UTF-8 form
// and the path, the write (RecordedWrite, from 0), the save's length before and after the write,
// the number of stretches, and per stretch its offset, its size, its old and its new bytes (zeros
// where a stretch lies past the old or the new length); last the CRC-32 (as zip and PNG have it,
// little-endian) of all that, so that a record cut short or damaged is never taken for a whole one;
// then one byte, 1 where a load began to put the old bytes back, else 0 (written alone when it is
// set, so that setting it can never tear the record). The record file is written in place, so an
// earlier, longer record's last bytes may follow: they are not read. A record file that begins with
// as many zero bytes as the name has (or is empty) tells of nothing: it was cleared.
constexpr char kMagic[] = "VORMEL-ROLLBACK4";
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;
constexpr qsizetype kCrcSize = 4;
constexpr char kCleared[kMagicSize] = {};
// No stretch reaches this far: the save's layout is far shorter.
constexpr qint64 kFarthestStretchEnd = qint64{1} << 31;

QByteArray Crc32Bytes(QByteArrayView bytes) {
    std::uint8_t out[kCrcSize];
    WriteU32Le(out, Crc32(bytes));
    return QByteArray(reinterpret_cast<const char*>(out), kCrcSize);
}

bool StartsARecord(QByteArrayView start) {
    return start.startsWith(QByteArrayView(kMagic, kMagicSize));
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

} // namespace

QByteArray EncodeRecord(const RecordContents& record) {
    const QByteArray path = record.Path.toUtf8();
    qsizetype size = kMagicSize + 16 + 8 + path.size() + 8 + 24 + kCrcSize + 1;
    for (const RecordedSpan& span : record.Spans) {
        size += 16 + span.Old.size() + span.New.size();
    }
    QByteArray out;
    out.reserve(size);
    out.append(kMagic, kMagicSize);
    PutNumber(out, static_cast<qint64>(record.Identity.Volume));
    PutNumber(out, static_cast<qint64>(record.Identity.Index));
    PutNumber(out, path.size());
    out.append(path);
    PutNumber(out, static_cast<qint64>(record.Write));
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
    out.append(record.PutBackBegun ? '\1' : '\0');
    return out;
}

namespace {

// DecodeRecord, with where the put-back mark lies in the bytes.
std::optional<RecordContents> Decode(QByteArrayView bytes, qsizetype& markAt) {
    if (!StartsARecord(bytes) || bytes.size() > kLongestRecord) {
        return std::nullopt;
    }
    Reader in(bytes);
    in.Take(kMagicSize);
    RecordContents record;
    const auto volume = in.Number();
    const auto index = in.Number();
    if (!volume || !index) {
        return std::nullopt;
    }
    record.Identity = FileIdentity{static_cast<quint64>(*volume), static_cast<quint64>(*index)};
    const auto pathSize = in.Number();
    const auto path =
        pathSize && *pathSize <= kLongestRecordedPath ? in.Take(*pathSize) : std::nullopt;
    const auto write = in.Number();
    const auto length = in.Number();
    const auto newLength = in.Number();
    const auto count = in.Number();
    if (!write || *write < 0 || *write > static_cast<qint64>(RecordedWrite::Restore)) {
        return std::nullopt;
    }
    record.Write = static_cast<RecordedWrite>(*write);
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
    if (bytes.size() - end < kCrcSize + 1 ||
        Crc32Bytes(bytes.first(end)) != bytes.sliced(end, kCrcSize) ||
        (bytes[end + kCrcSize] != '\0' && bytes[end + kCrcSize] != '\1')) {
        return std::nullopt;
    }
    markAt = end + kCrcSize;
    record.PutBackBegun = bytes[markAt] == '\1';
    return record;
}

} // namespace

std::optional<RecordContents> DecodeRecord(QByteArrayView bytes) {
    qsizetype markAt = 0;
    return Decode(bytes, markAt);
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

using Deadline = std::chrono::steady_clock::time_point;

// How long a load or a write waits for the lock of a save's record.
Deadline LockDeadline() {
    return std::chrono::steady_clock::now() + Seams().RecordLockWait;
}

// What a wait for the lock of a record file came to.
enum class LockWait {
    Held,  // the lock of the file the record's path names is ours
    Moved, // another editor set the file aside while this one waited: open the path again
    Busy,  // another editor still holds the lock at the deadline
};

// Waits, until the deadline, for the lock of the record file open as
// record. A lock granted is the lock of the file the path names only where
// the path names that file still: another editor that set the record aside
// (renamed it, after a write cut off) released the lock of a file that is
// no longer the save's record, and may hold that of the new one.
LockWait WaitForLock(BinaryFile& record, Deadline until) {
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
            if (!tryLock()) {
                return LockWait::Busy;
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (record.IsAtItsPath()) {
        return LockWait::Held;
    }
    return std::chrono::steady_clock::now() >= until ? LockWait::Busy : LockWait::Moved;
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

// What settling a pending record came to.
struct Outcome {
    std::optional<QString> Notice; // for the user
    bool PutBack = false;          // old bytes were put back into the save
};

// Settles the pending record, read as bytes from the record file open as
// record (locked) at recordPath, of the save at savePath whose identity is
// identity: puts the old bytes back, keeps the new ones, or sets the record
// aside.
Outcome Settle(BinaryFile& record, const QString& recordPath,
               const std::optional<QByteArray>& bytes, const QString& savePath,
               const FileIdentity& identity) {
    if (!bytes) {
        return {SetAside(recordPath, SetAsideReason::TooLong)};
    }
    qsizetype markAt = 0;
    const std::optional<RecordContents> contents = Decode(*bytes, markAt);
    if (!contents) {
        return {SetAside(recordPath, SetAsideReason::Unreadable)};
    }
    // Found by the save's identity; the file the record's path names must
    // be that file still, or the save was replaced since (and its identity
    // came to another file).
    FileIdentity named;
    SystemError error;
    if (contents->Identity != identity ||
        !SystemFile::IdentityOfPath(contents->Path, named, error) || named != identity) {
        return {SetAside(recordPath, SetAsideReason::SaveNotThere, contents->Path)};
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
            return {}; // replaced just now: the next load looks again
        }
        size = file.Size();
        if (size != contents->Length && size != contents->NewLength) {
            return {SetAside(recordPath, SetAsideReason::SizeDiffers)};
        }
        for (const RecordedSpan& span : contents->Spans) {
            const QByteArray now = file.Read(span.Offset, within(size, span));
            for (qsizetype i = 0; i < now.size(); ++i) {
                if (now[i] != span.Old[i] && now[i] != span.New[i]) {
                    return {SetAside(recordPath, SetAsideReason::RewrittenSince)};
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
    if (putBack && !contents->PutBackBegun) {
        // Marked first, on the disk: a load cut off once the old bytes are
        // back, before the record is cleared, leaves a record whose stretches
        // hold only old bytes, which would tell the next load nothing. A
        // mark that cannot be set (a record only read) leaves the put-back
        // to go ahead unmarked.
        try {
            record.Write(markAt, "\1", 1);
            record.FlushData();
        } catch (const SaveFileError&) {
        }
    }
    {
        // Flushed before the record goes, even where every byte is old
        // already: an earlier put-back whose flush failed may have left them
        // in the system's cache only.
        try {
            BinaryFile file(savePath, BinaryFile::Mode::ReadWrite);
            if (file.Identity() != identity) {
                return {}; // replaced just now: the next load looks again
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
                return {};
            }
            throw SaveFileError(
                RecordNotPutBackMessage(error.Message, recordPath, contents->Write));
        }
    }
    // Every stretch now holds its old bytes, or (allNew) its new ones: the
    // record has told what it had to tell.
    const bool cleared = ClearRecordFile(record);
    QStringList notice;
    const bool putBackNow = putBack || contents->PutBackBegun;
    if (putBackNow) {
        notice << RolledBackNotice(contents->Write);
    }
    if (!cleared) {
        notice << RecordNotClearedNotice(recordPath);
    }
    return {notice.isEmpty() ? std::nullopt : std::optional<QString>(notice.join(u'\n')),
            putBackNow};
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

} // namespace

RollbackRecord::RollbackRecord(const BinaryFile& save, RecordedWrite what)
    : SavePath_(save.Path()), SaveIdentity_(save.Identity()), Write_(what) {
    const QString folder = RecordFolder();
    if (folder.isEmpty()) {
        throw SaveFileError(RecordNotMadeMessage(
            FileErrorMessage(save.Path(), FileAction::Write, NoDataFolderReason())));
    }
    const QString path = folder + QLatin1Char('/') + RecordName(save.Identity());
    const auto tell = [this](const QString& notice) {
        Notice_ = Notice_ ? *Notice_ + u'\n' + notice : notice;
    };
    const Deadline until = LockDeadline();
    // Why this write is not begun although its record could be made:
    // another editor writes the save, or a write cut off earlier was put
    // back first.
    std::optional<QString> refusal;
    try {
        // Until the lock of the file at the path is ours, and it tells of
        // nothing: another editor may set the file aside meanwhile, and so
        // may this one (a record of a write cut off that no longer fits).
        for (bool opened = false; !opened && !refusal;) {
            SystemError error;
            SystemFile::EntryKind kind = SystemFile::KindOfEntry(path, error);
            if (kind == SystemFile::EntryKind::Other) {
                // Never written through: a link's target, a folder, a FIFO.
                // One that cannot be moved stays, and the open below refuses
                // it.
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
            }
            File_.reset();
            File_ = std::make_unique<BinaryFile>(path, BinaryFile::Mode::Private);
            if (kind != SystemFile::EntryKind::File) {
                FlushFolderEntries(folder);
            }
            switch (WaitForLock(*File_, until)) {
            case LockWait::Busy:
                // The record could be made: the other editor is the reason.
                refusal = AnotherEditorWritingMessage(save.Path());
                continue;
            case LockWait::Moved:
                continue;
            case LockWait::Held:
                break;
            }
            // A record that still tells of a write was left by an editor
            // that ended part-way: it is put back first, and where that
            // changed the save, this write, which the user asked for over the
            // save as it was, is not begun. One set aside leaves the path to
            // this write's own record file.
            opened = IsCleared(ReadRecordStart(*File_));
            if (!opened) {
                const Outcome earlier =
                    Settle(*File_, path, ReadRecordBytes(*File_), save.Path(), save.Identity());
                if (earlier.PutBack) {
                    refusal = EarlierWriteChangedSaveMessage(earlier.Notice);
                    continue;
                }
                if (earlier.Notice) {
                    tell(*earlier.Notice);
                }
                opened = SystemFile::KindOfEntry(path, error) == SystemFile::EntryKind::File;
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
    const QByteArray bytes = EncodeRecord(
        {SaveIdentity_, AbsolutePath(SavePath_), Write_, false, length, newLength, spans});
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

std::optional<QString> RecoverInterruptedWrite(const BinaryFile& save) {
    const QString folder = RecordFolder();
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    const QString recordPath = folder + u'/' + RecordName(save.Identity());
    const Deadline until = LockDeadline();
    for (;;) {
        SystemError error;
        switch (SystemFile::KindOfEntry(recordPath, error)) {
        case SystemFile::EntryKind::Missing:
            return std::nullopt;
        case SystemFile::EntryKind::Failed:
            return FolderMessage(folder, error);
        case SystemFile::EntryKind::Other:
            return SetAside(recordPath, SetAsideReason::NotAFile);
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
                return e.Message;
            }
        }
        // Most loads find a cleared record, which takes no lock: a live
        // write's record is whole on the disk before the save's first byte
        // changes.
        if (IsCleared(ReadRecordStart(*record))) {
            return std::nullopt;
        }
        switch (WaitForLock(*record, until)) {
        case LockWait::Busy:
            return AnotherEditorKeepsRecordNotice();
        case LockWait::Moved:
            continue; // set aside by another editor: the path may name another record now
        case LockWait::Held:
            break;
        }
        const std::optional<QByteArray> bytes = ReadRecordBytes(*record); // as it is now, locked
        if (bytes && IsCleared(QByteArrayView(*bytes).first(
                         std::min<qsizetype>(bytes->size(), kMagicSize)))) {
            return std::nullopt;
        }
        if (bytes && !StartsARecord(*bytes)) {
            return SetAside(recordPath, SetAsideReason::Unreadable);
        }
        return Settle(*record, recordPath, bytes, save.Path(), save.Identity()).Notice;
    }
}

RecordFinding FindRollbackRecord(const QString& savePath) {
    const QString path = RecordPath(savePath);
    if (path.isEmpty()) {
        return {};
    }
    SystemError error;
    switch (SystemFile::KindOfEntry(path, error)) {
    case SystemFile::EntryKind::Missing:
        return {};
    case SystemFile::EntryKind::Failed:
        return {std::nullopt, FolderMessage(RecordFolder(), error)};
    case SystemFile::EntryKind::Other:
        return {path, std::nullopt};
    case SystemFile::EntryKind::File:
        break;
    }
    try {
        BinaryFile record(path, BinaryFile::Mode::PrivateRead);
        if (IsCleared(ReadRecordStart(record))) {
            return {};
        }
    } catch (const SaveFileError&) {
    }
    return {path, std::nullopt};
}

std::optional<QString> PendingRollbackRecord(const QString& savePath) {
    return FindRollbackRecord(savePath).Pending;
}
