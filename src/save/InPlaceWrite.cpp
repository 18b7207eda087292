#include "save/InPlaceWrite.h"

#include "save/Backup.h"
#include "save/BinaryFile.h"
#include "save/KnownFile.h"
#include "save/RollbackRecord.h"
#include "save/SaveError.h"
#include "save/SaveLayout.h"

#include <algorithm>
#include <utility>

namespace {

constexpr auto kLayoutSize = static_cast<qint64>(SaveLayout::kMinFileSize);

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
// than the layout (the game may have cut the file short since it was
// opened: only bytes just read, and enough of them, are worked on).
QByteArray ReadImage(BinaryFile& file, qint64 end) {
    QByteArray bytes = file.ReadUpTo(0, end);
    if (bytes.size() < kLayoutSize) {
        throw SaveFileError(
            TooShortMessage(FileRole::Save, file.Path(), bytes.size(), SaveLayout::kMinFileSize));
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

// The steps that change the file: record, write, flush, clear. The order of
// flushes, which every write into a save keeps:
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
void Commit(BinaryFile& file, const Images& images, const std::vector<ByteSpan>& stretches,
            qint64 oldLength, qint64 length, const OperationWords& words,
            const std::optional<QString>& backupWarning) {
    std::vector<RecordedSpan> recorded;
    recorded.reserve(stretches.size());
    for (const ByteSpan& s : stretches) {
        recorded.push_back({s.Begin, BytesOf(images.Before, s), BytesOf(images.After, s)});
    }
    std::optional<RollbackRecord> record;
    try {
        record.emplace(file, oldLength, length, recorded);
    } catch (const SaveFileError& error) {
        // The record says that the write was not begun.
        throw SaveFileError(WriteFailedMessage(WriteFailure::Untouched, error.Message, words));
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
            record->Clear();
        } // else the record stays, and the next load puts the old bytes back
        throw SaveFileError(
            WriteFailedMessage(restored ? WriteFailure::PutBack : WriteFailure::MaybeChanged,
                               error.Message, words, wrote ? backupWarning : std::nullopt));
    }
    record->Clear();
}

} // namespace

InPlaceResult WriteInPlace(const QString& path, const std::vector<ByteSpan>& ownedSpans,
                           const BuildImage& build, const ConfirmChangedFile& confirm,
                           const OperationWords& words, const InPlaceOptions& options) {
    const std::optional<qint64> newLength = options.NewLength;
    const auto untouched = [&](const QString& cause) {
        return SaveFileError(WriteFailedMessage(WriteFailure::Untouched, cause, words));
    };
    if (newLength && *newLength < kLayoutSize) {
        throw untouched(TooShortForSaveMessage(path, *newLength));
    }

    // Open, and read what the write is built on: with a new length, the
    // whole file, which the write then owns.
    std::optional<BinaryFile> file;
    std::vector<ByteSpan> whole;
    const std::vector<ByteSpan>* owned = &ownedSpans;
    qint64 readEnd = 0;
    Images images;
    try {
        file.emplace(path, BinaryFile::Mode::ReadWrite);
        if (newLength) {
            whole = {{0, std::max(file->Size(), *newLength)}};
            owned = &whole;
        }
        readEnd = std::max(kLayoutSize, owned->empty() ? 0 : owned->back().End);
        images = Build(ReadImage(*file, readEnd), build, newLength);
    } catch (const SaveFileError& error) {
        throw untouched(error.Message);
    }
    const qint64 oldLength = file->Size();
    const qint64 length = newLength.value_or(oldLength);
    KnownFile* known = options.Known;
    InPlaceResult result;
    if (images.After != images.Before || length != oldLength) {
        // Check whether the file changed since the editor last knew it, and
        // ask; then read again: the file as it is now that the user has
        // answered.
        if (known != nullptr && ChangedSinceKnown(*known, images.Before, oldLength, *owned)) {
            if (confirm && !confirm()) {
                result.Declined = true;
                return result;
            }
            try {
                images = Build(ReadImage(*file, readEnd), build, newLength);
            } catch (const SaveFileError& error) {
                throw untouched(error.Message);
            }
        }
    }
    const std::vector<ByteSpan> stretches = ChangedStretches(images.Before, images.After, *owned);
    if (!stretches.empty() || length != oldLength) {
        // Back up, before the first write since the load (or every write).
        if (options.BackupRequired || known == nullptr || !known->BackupMade) {
            try {
                result.BackupPath = BackUpSaveFile(*file, options.KeepBackup);
                if (known != nullptr) {
                    known->BackupMade = true;
                }
            } catch (const SaveFileError& error) {
                if (options.BackupRequired) {
                    throw SaveFileError(
                        WriteFailedMessage(WriteFailure::NoBackup, error.Message, words));
                }
                result.BackupWarning = BackupNotMadeWarning(path, error.Message, BackupFolder());
            }
        }
        Commit(*file, images, stretches, oldLength, length, words, result.BackupWarning);
    }
    images.After.truncate(static_cast<qsizetype>(length));
    if (known != nullptr) {
        KnowWritten(*known, images.After, length, *owned);
    }
    result.Image = std::move(images.After);
    return result;
}
