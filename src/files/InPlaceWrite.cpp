#include "files/InPlaceWrite.h"

#include "files/Backup.h"
#include "files/BinaryFile.h"
#include "files/FileIdentity.h"
#include "files/RollbackRecord.h"
#include "files/SaveError.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <utility>

namespace {

// The stretches to write. Of fields (the owned spans): each field with a
// changed byte, narrowed to its first and last changed byte, and those of
// fields that touch in one write, so that every byte written is a byte of a
// field this write changes: a byte between two changed fields is never
// written back as it was read (the game, which takes no lock, may have
// written it since). Of the whole file (a write with a new length): each run
// of changed bytes. before and after have the same length; a span reaches no
// further.
std::vector<ByteSpan> ChangedStretches(const QByteArray& before, const QByteArray& after,
                                       const std::vector<ByteSpan>& owned, bool wholeFile) {
    const qint64 size = before.size();
    const char* const b = before.constData();
    const char* const a = after.constData();
    std::vector<ByteSpan> stretches;
    if (wholeFile) {
        for (qint64 at = NextDifference(b, a, 0, size); at < size;
             at = NextDifference(b, a, at, size)) {
            const qint64 first = at;
            while (at < size && b[at] != a[at]) {
                ++at;
            }
            stretches.push_back({first, at});
        }
        return stretches;
    }
    qint64 lastFieldEnd = -1; // of the field of the last stretch
    for (const ByteSpan& span : DifferingSpans(b, a, size, owned)) {
        const qint64 end = std::min(span.End, size);
        const qint64 first = NextDifference(b, a, span.Begin, end);
        const qint64 last = LastDifference(b, a, first, end);
        if (span.Begin == lastFieldEnd) {
            stretches.back().End = last;
        } else {
            stretches.push_back({first, last});
        }
        lastFieldEnd = span.End;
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
// the old length, and where the file was cut to a shorter length (or may
// have been), every stretch past that length (the cut lost their old bytes;
// the rest of what it lost was zeros, which the old length brings back).
// Whether it could.
bool PutBack(BinaryFile& file, const QByteArray& before, const std::vector<ByteSpan>& stretches,
             std::size_t changed, qint64 oldLength, qint64 length, bool resized) {
    const bool cut = resized && length < oldLength;
    try {
        if (resized) {
            file.Resize(oldLength);
        }
        for (std::size_t r = 0; r < stretches.size(); ++r) {
            const ByteSpan& s = stretches[r];
            const qint64 end = std::min(s.End, oldLength);
            if ((r < changed || (cut && s.End > length)) && s.Begin < end) {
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
// names the file: Replaced, with nothing written and the record cleared,
// where it does not; and once more after the flush, when it is too late to
// keep the change out of a file renamed away meanwhile: WrittenReplaced.
enum class Committed { Written, Replaced, WrittenReplaced };

Committed Commit(BinaryFile& file, RollbackRecord& record, const Images& images,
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
        return Committed::Replaced;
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
            !wrote || PutBack(file, images.Before, stretches, changed, oldLength, length, resized);
        if (restored) {
            record.Clear();
        } // else the record stays, and the next load puts the old bytes back
        throw SaveFileError(
            WriteFailedMessage(restored ? WriteFailure::PutBack : WriteFailure::MaybeChanged,
                               error.Message, words, wrote ? backupWarning : std::nullopt));
    }
    record.Clear();
    return StillNamed(file.Path(), file) ? Committed::Written : Committed::WrittenReplaced;
}

// How often a write opens or reads the file again (another file in its
// place, another editor's write) before it gives up: far more than a game
// that saves now and then can cause.
constexpr int kRounds = 8;

// What one write is asked to do, as the caller said it.
struct Request {
    const QString& Path;
    const std::vector<ByteSpan>& Owned;
    const BuildImage& Build;
    const OperationWords& Words;
    const InPlaceOptions& Options;

    SaveFileError Untouched(const QString& cause) const {
        return SaveFileError(WriteFailedMessage(WriteFailure::Untouched, cause, Words));
    }
};

// One look at the file the path names: the file open, its lock taken, its
// length and first bytes read under the lock and the image built over them.
// It lives across the rounds of a write: a read again that finds the bytes
// of the last one keeps its image.
struct Attempt {
    std::optional<BinaryFile> File;
    std::optional<RollbackRecord> Record; // the save's lock while it lives
    qint64 OldLength = 0;
    // The spans the write owns: the caller's, or with a new length the whole
    // file.
    std::vector<ByteSpan> Whole;
    const std::vector<ByteSpan>* Owned = nullptr;
    std::optional<QByteArray> LastRead; // what Built is built on, once read (an empty file too)
    Images Built;

    qint64 Length(const Request& request) const {
        return request.Options.NewLength.value_or(OldLength);
    }
    bool Changes(const Request& request) const {
        return Built.After != Built.Before || Length(request) != OldLength;
    }
    // Lets go of the lock and the file.
    void Close() {
        Record.reset();
        File.reset();
    }
};

// Opens the file the path names now (closing the one open before).
void Open(Attempt& attempt, const Request& request) {
    attempt.Close();
    try {
        attempt.File.emplace(request.Path, BinaryFile::Mode::ReadWrite);
    } catch (const SaveFileError& error) {
        throw request.Untouched(error.Message);
    }
}

// What a prepared attempt found.
enum class Found {
    Replaced, // another file has the save's name now: nothing read is of use
    Nothing,  // the file holds the new bytes already
    Changes,  // the image differs from the file
};

// Prepares an attempt on the open file: takes the save's lock, then reads
// the bytes the write goes over (no other editor writes the save between
// this read and the write) and builds the image. The record's notice, if
// any, is added to notices.
Found Prepare(Attempt& attempt, const Request& request, std::optional<QString>& notices,
              const std::function<bool(const Attempt&)>& goesStraightOn) {
    try {
        attempt.Record.emplace(*attempt.File, request.Words.Write);
    } catch (const SaveFileError& error) {
        throw request.Untouched(error.Message);
    }
    if (const std::optional<QString>& notice = attempt.Record->Notice()) {
        notices = notices ? *notices + u'\n' + *notice : *notice;
    }
    const std::optional<qint64> newLength = request.Options.NewLength;
    try {
        attempt.OldLength = attempt.File->SizeNow();
        attempt.Owned = &request.Owned;
        if (newLength) {
            attempt.Whole = {{0, std::max(attempt.OldLength, *newLength)}};
            attempt.Owned = &attempt.Whole;
        }
        const qint64 readEnd = attempt.Owned->empty() ? 0 : attempt.Owned->back().End;
        QByteArray bytes = ReadImage(*attempt.File, readEnd, request.Options.LeastSize);
        if (!attempt.LastRead || bytes != *attempt.LastRead) { // the same bytes, the same image
            attempt.LastRead = bytes;
            attempt.Built = Build(std::move(bytes), request.Build, newLength);
        }
    } catch (const SaveFileError& error) {
        throw request.Untouched(error.Message);
    }
    // Where the write goes on to its first byte at once, the look just
    // before that byte (Commit) tells whether the path still names the
    // file; every other way on (nothing to write, a question, a backup) is
    // about the file the path names, and looks now.
    const bool changes = attempt.Changes(request);
    if ((!changes || !goesStraightOn(attempt)) && !StillNamed(request.Path, *attempt.File)) {
        return Found::Replaced;
    }
    return changes ? Found::Changes : Found::Nothing;
}

// What the user said of a file that changed since the editor knew it.
enum class Answer {
    No,        // nothing is written
    SameFile,  // yes, and the path still names the file asked about
    OtherFile, // yes, but another file has the save's name now
};

// Asks with the lock released and the file closed, so that the game (on
// Windows too) and other editors can save while the user thinks; then opens
// the file the path names now.
Answer Ask(Attempt& attempt, const Request& request, const ConfirmChangedFile& confirm) {
    const FileIdentity asked = attempt.File->Identity();
    attempt.Close();
    if (!confirm()) {
        return Answer::No;
    }
    Open(attempt, request);
    return attempt.File->Identity() == asked ? Answer::SameFile : Answer::OtherFile;
}

// Backs the open file up before the first write into it since the load (or
// before every write: a file not known, a backup required). A backup that
// cannot be made refuses the write where one is required, else the result
// warns.
bool NeedsBackup(const Attempt& attempt, const Request& request) {
    const FileKnowledge* const known = request.Options.Known;
    return request.Options.BackupRequired || known == nullptr ||
           !known->BackedUp(attempt.File->Identity());
}

void BackUp(Attempt& attempt, const Request& request, InPlaceResult& result) {
    FileKnowledge* const known = request.Options.Known;
    if (!NeedsBackup(attempt, request)) {
        return;
    }
    result.BackupWarning.reset();
    try {
        result.BackupPath = BackUpSaveFile(*attempt.File, request.Options.KeepBackup);
        if (known != nullptr) {
            known->NoteBackup();
        }
    } catch (const SaveFileError& error) {
        if (request.Options.BackupRequired) {
            throw SaveFileError(
                WriteFailedMessage(WriteFailure::NoBackup, error.Message, request.Words));
        }
        result.BackupWarning = BackupNotMadeWarning(request.Path, error.Message, BackupFolder());
    }
}

} // namespace

std::optional<QString> InPlaceResult::Messages() const {
    QStringList shown;
    for (const std::optional<QString>* message : {&ReplacedNotice, &RecordNotice, &BackupWarning}) {
        if (*message) {
            shown << **message;
        }
    }
    if (shown.isEmpty()) {
        return std::nullopt;
    }
    return shown.join(QStringLiteral("\n\n"));
}

namespace {

InPlaceResult WriteRounds(const Request& request, const ConfirmChangedFile& confirm,
                          InPlaceResult& result) {
    const QString& path = request.Path;
    const InPlaceOptions& options = request.Options;
    const OperationWords& words = request.Words;
    const qint64 least = options.LeastSize;
    if (options.NewLength && *options.NewLength < least) {
        throw request.Untouched(TooShortMessage(FileRole::Save, path, *options.NewLength,
                                                static_cast<std::size_t>(least)));
    }
    FileKnowledge* const known = options.Known;
    Attempt attempt;
    // Whether the user said yes to the file open now (or nothing is asked),
    // and whether it is asked about whatever the editor knows (the change
    // went into a file replaced meanwhile: this one is another).
    bool answered = !confirm;
    bool askAnyway = false;

    Open(attempt, request);
    for (int round = 1;; ++round) {
        if (round > kRounds) {
            throw request.Untouched(
                FileErrorMessage(path, FileAction::Write, KeptReplacedReason()));
        }
        // Whether the file changed since the editor last knew it and the
        // user has not said yes to it: then the user decides.
        const auto mustAsk = [&](const Attempt& a) {
            return !answered &&
                   (askAnyway || (known != nullptr &&
                                  known->ChangedSince(a.Built.Before, a.OldLength, *a.Owned)));
        };
        const Found found = Prepare(attempt, request, result.RecordNotice, [&](const Attempt& a) {
            return !mustAsk(a) && !NeedsBackup(a, request);
        });
        if (found == Found::Replaced) {
            // Another file has the save's name now (put there while this
            // write waited): that one is written, once checked (and asked
            // about) as any.
            Open(attempt, request);
            answered = !confirm;
            continue;
        }
        if (found == Found::Nothing) {
            break; // nothing to write: nothing asked, backed up or written
        }
        if (mustAsk(attempt)) {
            // The file changed since the editor last knew it: the user
            // decides. Another file there is checked again, and asked about
            // again.
            const Answer answer = Ask(attempt, request, confirm);
            if (answer == Answer::No) {
                result.Declined = true;
                if (result.ReplacedNotice) {
                    result.ReplacedNotice =
                        WrittenIntoReplacedNotice(path, ReplacedSaveNow::NotWritten);
                }
                return std::move(result);
            }
            answered = answer == Answer::SameFile;
            continue;
        }
        const qint64 length = attempt.Length(request);
        const std::vector<ByteSpan> stretches =
            ChangedStretches(attempt.Built.Before, attempt.Built.After, *attempt.Owned,
                             options.NewLength.has_value());
        if (stretches.empty() && length == attempt.OldLength) {
            break;
        }
        BackUp(attempt, request, result);
        const Committed committed = Commit(*attempt.File, *attempt.Record, attempt.Built, stretches,
                                           attempt.OldLength, length, words, result.BackupWarning);
        if (committed == Committed::Written) {
            break;
        }
        if (committed == Committed::WrittenReplaced) {
            // Renamed away during the write: the file there now is another,
            // and is asked about as one.
            result.ReplacedNotice =
                WrittenIntoReplacedNotice(path, ReplacedSaveNow::AsTheFailureSays);
            askAnyway = true;
        }
        Open(attempt, request); // replaced just before the first byte, or during the write
        answered = !confirm;
    }
    if (result.ReplacedNotice) {
        result.ReplacedNotice = WrittenIntoReplacedNotice(path, ReplacedSaveNow::HoldsTheChange);
    }
    attempt.Record.reset(); // the lock goes with the write
    const qint64 length = attempt.Length(request);
    attempt.Built.After.truncate(static_cast<qsizetype>(length));
    if (known != nullptr) {
        known->Written(attempt.Built.After, length, *attempt.Owned, attempt.File->Identity());
    }
    result.Image = std::move(attempt.Built.After);
    return std::move(result);
}

} // namespace

InPlaceResult WriteInPlace(const QString& path, const std::vector<ByteSpan>& owned,
                           const BuildImage& build, const ConfirmChangedFile& confirm,
                           const OperationWords& words, const InPlaceOptions& options) {
    const Request request{path, owned, build, words, options};
    InPlaceResult result;
    try {
        return WriteRounds(request, confirm, result);
    } catch (const SaveFileError& error) {
        if (!result.ReplacedNotice) {
            throw;
        }
        // A change went into a replaced file before this failure: said first.
        throw SaveFileError(*result.ReplacedNotice + QStringLiteral("\n\n") + error.Message);
    }
}
