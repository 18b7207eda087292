#include "files/InPlaceWrite.h"

#include "files/Backup.h"
#include "files/BinaryFile.h"
#include "files/FileIdentity.h"
#include "files/RollbackRecord.h"
#include "files/SaveError.h"

#include <algorithm>
#include <utility>

namespace {

// Two stretches with at most this many bytes between them go in one write:
// the bytes between were read in this same read-modify-write and go back
// unchanged, and on the disk both stretches almost always lie in one sector
// (512 bytes or more), which is written whole either way. One system call
// instead of two, at no cost in the bytes that reach the disk. The gap is
// kept small so that a write never spans much of what the game owns.
constexpr qint64 kMergeGap = 64;

// The stretches to write: each owned span with a changed byte, narrowed to
// its first and last changed byte, and neighbours merged across a small gap.
// before and after have the same length; a span reaches no further.
std::vector<ByteSpan> ChangedStretches(const QByteArray& before, const QByteArray& after,
                                       const std::vector<ByteSpan>& owned) {
    const qint64 size = before.size();
    const char* const b = before.constData();
    const char* const a = after.constData();
    std::vector<ByteSpan> stretches;
    for (const ByteSpan& span : DifferingSpans(b, a, size, owned)) {
        const qint64 end = std::min(span.End, size);
        const qint64 first = NextDifference(b, a, span.Begin, end);
        const qint64 last = LastDifference(b, a, first, end);
        if (!stretches.empty() && first - stretches.back().End <= kMergeGap) {
            stretches.back().End = last;
        } else {
            stretches.push_back({first, last});
        }
    }
    return stretches;
}

// The bytes of the stretch in image, not copied: valid while image lives
// unchanged.
QByteArray BytesOf(const QByteArray& image, const ByteSpan& s) {
    return QByteArray::fromRawData(image.constData() + s.Begin,
                                   static_cast<qsizetype>(s.End - s.Begin));
}

// The read before the write: the file's first bytes up to end, never fewer
// than least (the game may have cut the file short since it was opened:
// only bytes just read, and enough of them, are worked on).
QByteArray ReadImage(BinaryFile& file, qint64 end, qint64 least) {
    QByteArray bytes = file.ReadUpTo(0, std::max(end, least));
    if (bytes.size() < least) {
        throw SaveFileError(TooShortMessage(FileRole::Save, file.Path(), bytes.size(),
                                            static_cast<std::size_t>(least)));
    }
    return bytes;
}

// The images to compare: before as read and after as built, both of the
// longer one's length (zeros past a file's end: what a grown file reads).
struct Images {
    QByteArray Before;
    QByteArray After;
};

Images Build(QByteArray read, const BuildImage& build, std::optional<qint64> newLength) {
    Images images{std::move(read), QByteArray()};
    images.After = images.Before; // shared until build writes: one copy
    build(images.After);
    if (!newLength) {
        images.After.resize(images.Before.size()); // a build keeps the length
    }
    // Resized only where the lengths differ: a resize copies a shared array.
    const qsizetype size = std::max(images.Before.size(), images.After.size());
    for (QByteArray* image : {&images.Before, &images.After}) {
        if (image->size() != size) {
            image->resize(size, '\0');
        }
    }
    return images;
}

// Puts back what a failed write had changed: the first changed stretches,
// and the old length. Whether it could.
bool PutBack(BinaryFile& file, const QByteArray& before, const std::vector<ByteSpan>& stretches,
             std::size_t changed, qint64 oldLength, bool resized) {
    try {
        if (resized) {
            file.Resize(oldLength);
        }
        for (std::size_t r = 0; r < changed; ++r) {
            const ByteSpan& s = stretches[r];
            const qint64 end = std::min(s.End, oldLength);
            if (s.Begin < end) {
                file.Write(s.Begin, before.constData() + s.Begin, end - s.Begin);
            }
        }
        file.Flush();
        return true;
    } catch (const SaveFileError&) {
        return false;
    }
}

// Whether the path still names the file open as file: the game may have put
// another file in its place (a rename over it, a delete and a new file).
// A path that names nothing, or that cannot be looked at, names another.
bool StillNamed(const QString& path, const BinaryFile& file) {
    FileIdentity named;
    SystemError error;
    return SystemFile::IdentityOfPath(path, named, error) && named == file.Identity();
}

// The steps that change the file: record, write, flush, clear, under the
// lock that record holds. The order of flushes, which every write into a
// save keeps:
//   1. the rollback record, with the old and the new bytes of every
//      stretch and the old and the new length, is durable (written over the
//      save's record file and its data flushed; the save's first record
//      makes that file, empty, and flushes its folder first);
//   2. then the stretches are written into the save (a longer file is grown
//      first, a shorter one cut after);
//   3. then the save is flushed;
//   4. only then is the record cleared (not flushed: see RollbackRecord).
// Cut off before 2, the save is untouched; between 2 and 4 the next load
// finds the record and puts the old bytes back (or keeps the new ones
// where every stretch holds them); after 4 the save is complete on disk.
// Two flushes, 1 and 3, is the least that a write which can be undone
// after a power cut needs.
//
// Just before its first byte the write looks again whether the path still
// names the file: false, with nothing written and the record cleared, where
// it does not.
bool Commit(BinaryFile& file, RollbackRecord& record, const Images& images,
            const std::vector<ByteSpan>& stretches, qint64 oldLength, qint64 length,
            const OperationWords& words, const std::optional<QString>& backupWarning) {
    std::vector<RecordedSpan> recorded;
    recorded.reserve(stretches.size());
    for (const ByteSpan& s : stretches) {
        recorded.push_back({s.Begin, BytesOf(images.Before, s), BytesOf(images.After, s)});
    }
    try {
        record.Write(oldLength, length, recorded);
    } catch (const SaveFileError& error) {
        // The record says that the write was not begun.
        throw SaveFileError(WriteFailedMessage(WriteFailure::Untouched, error.Message, words));
    }
    if (!StillNamed(file.Path(), file)) {
        record.Clear();
        return false;
    }

    std::size_t written = 0; // stretches written whole
    bool resized = false;    // the length was (or may have been) set
    try {
        if (length > oldLength) {
            resized = true;
            file.Resize(length);
        }
        for (const ByteSpan& s : stretches) {
            const qint64 end = std::min(s.End, length);
            if (s.Begin >= end) {
                break; // past the new end: the cut below takes it
            }
            file.Write(s.Begin, images.After.constData() + s.Begin, end - s.Begin);
            ++written;
        }
        if (length < oldLength) {
            resized = true;
            file.Resize(length);
        }
        file.Flush();
    } catch (const SaveFileError& error) {
        // Only what was written goes back: the stretches written whole, and
        // the one whose write failed where it changed any of its bytes.
        std::size_t changed = written;
        if (written < stretches.size() && stretches[written].Begin < length) {
            const ByteSpan& s = stretches[written];
            try {
                changed += file.Read(s.Begin, std::min(s.End, length) - s.Begin) !=
                                   BytesOf(images.Before, s).left(std::min(s.End, length) - s.Begin)
                               ? 1
                               : 0;
            } catch (const SaveFileError&) {
                ++changed; // it may have changed
            }
        }
        const bool wrote = changed > 0 || resized;
        const bool restored =
            !wrote || PutBack(file, images.Before, stretches, changed, oldLength, resized);
        if (restored) {
            record.Clear();
        } // else the record stays, and the next load puts the old bytes back
        throw SaveFileError(
            WriteFailedMessage(restored ? WriteFailure::PutBack : WriteFailure::MaybeChanged,
                               error.Message, words, wrote ? backupWarning : std::nullopt));
    }
    record.Clear();
    return true;
}

// How often a write opens or reads the file again (another file in its
// place, another editor's write) before it gives up: far more than a game
// that saves now and then can cause.
constexpr int kRounds = 8;

} // namespace

std::optional<QString> InPlaceResult::Messages() const {
    if (RecordNotice && BackupWarning) {
        return *RecordNotice + QStringLiteral("\n\n") + *BackupWarning;
    }
    return RecordNotice ? RecordNotice : BackupWarning;
}

InPlaceResult WriteInPlace(const QString& path, const std::vector<ByteSpan>& ownedSpans,
                           const BuildImage& build, const ConfirmChangedFile& confirm,
                           const OperationWords& words, const InPlaceOptions& options) {
    const std::optional<qint64> newLength = options.NewLength;
    const auto untouched = [&](const QString& cause) {
        return SaveFileError(WriteFailedMessage(WriteFailure::Untouched, cause, words));
    };
    const qint64 least = options.LeastSize;
    if (newLength && *newLength < least) {
        throw untouched(
            TooShortMessage(FileRole::Save, path, *newLength, static_cast<std::size_t>(least)));
    }
    FileKnowledge* known = options.Known;
    InPlaceResult result;

    // What the write is built on: the file the path names, its length and
    // its first bytes as just read (with a new length, the whole file, which
    // the write then owns), and the image built over them.
    std::optional<BinaryFile> file;
    std::vector<ByteSpan> whole;
    const std::vector<ByteSpan>* owned = &ownedSpans;
    qint64 oldLength = 0;
    std::optional<QByteArray> lastRead; // what the images are built on, once read
    Images images;
    const auto open = [&] {
        try {
            file.reset();
            file.emplace(path, BinaryFile::Mode::ReadWrite);
        } catch (const SaveFileError& error) {
            throw untouched(error.Message);
        }
    };
    const auto read = [&] {
        try {
            oldLength = file->SizeNow();
            if (newLength) {
                whole = {{0, std::max(oldLength, *newLength)}};
                owned = &whole;
            }
            const qint64 readEnd = owned->empty() ? 0 : owned->back().End;
            QByteArray bytes = ReadImage(*file, readEnd, least);
            if (!lastRead || bytes != *lastRead) { // the same bytes build the same image
                lastRead = bytes;
                images = Build(std::move(bytes), build, newLength);
            }
        } catch (const SaveFileError& error) {
            throw untouched(error.Message);
        }
    };
    const auto changes = [&] {
        return images.After != images.Before || newLength.value_or(oldLength) != oldLength;
    };
    // Whether the write has to ask first: the file changed since the editor
    // last knew it, and the user has not said yes to this file.
    bool answered = !confirm;
    const auto mustAsk = [&] {
        return !answered && known != nullptr &&
               known->ChangedSince(images.Before, oldLength, *owned);
    };

    open();
    for (int round = 1;; ++round) {
        if (round > kRounds) {
            throw untouched(FileErrorMessage(path, FileAction::Write, KeptReplacedReason()));
        }
        // The save's lock, then the bytes the write goes over: no other
        // editor writes the save between this read and the write.
        std::optional<RollbackRecord> record;
        try {
            record.emplace(*file);
        } catch (const SaveFileError& error) {
            throw untouched(error.Message);
        }
        if (const std::optional<QString>& notice = record->Notice()) {
            result.RecordNotice =
                result.RecordNotice ? *result.RecordNotice + u'\n' + *notice : *notice;
        }
        read();
        if (!StillNamed(path, *file)) {
            // Another file has the save's name now (put there while this
            // write waited): that one is written, once checked (and asked
            // about) as any.
            record.reset();
            open();
            answered = !confirm;
            continue;
        }
        if (!changes()) {
            break; // nothing to write: nothing asked, backed up or written
        }
        if (mustAsk()) {
            // Asked with the lock released and the file closed, so that the
            // game (on Windows too) and other editors can save while the
            // user thinks; then the file the path names now is opened and
            // read again. Another file there is checked again, and asked
            // about again.
            const FileIdentity asked = file->Identity();
            record.reset();
            file.reset();
            if (!confirm()) {
                result.Declined = true;
                return result;
            }
            open();
            answered = file->Identity() == asked;
            continue;
        }
        const qint64 length = newLength.value_or(oldLength);
        const std::vector<ByteSpan> stretches =
            ChangedStretches(images.Before, images.After, *owned);
        if (stretches.empty() && length == oldLength) {
            break;
        }
        // Back up, before the first write into this file since the load (or
        // every write).
        if (options.BackupRequired || known == nullptr || !known->BackedUp(file->Identity())) {
            result.BackupWarning.reset();
            try {
                result.BackupPath = BackUpSaveFile(*file, options.KeepBackup);
                if (known != nullptr) {
                    known->NoteBackup();
                }
            } catch (const SaveFileError& error) {
                if (options.BackupRequired) {
                    throw SaveFileError(
                        WriteFailedMessage(WriteFailure::NoBackup, error.Message, words));
                }
                result.BackupWarning = BackupNotMadeWarning(path, error.Message, BackupFolder());
            }
        }
        if (Commit(*file, *record, images, stretches, oldLength, length, words,
                   result.BackupWarning)) {
            break;
        }
        record.reset(); // replaced just before the first byte
        open();
        answered = !confirm;
    }
    const qint64 length = newLength.value_or(oldLength);
    images.After.truncate(static_cast<qsizetype>(length));
    if (known != nullptr) {
        known->Written(images.After, length, *owned, file->Identity());
    }
    result.Image = std::move(images.After);
    return result;
}
