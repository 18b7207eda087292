#include "save/BackupRestore.h"

#include "files/Backup.h"
#include "files/InPlaceWrite.h"
#include "files/SaveError.h"
#include "format/SaveImage.h"
#include "format/SaveLayout.h"
#include "save/SaveMessages.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

using namespace SaveLayout;

namespace {

// The comparison reads both files in pieces of this many bytes; the layout
// of each is read into its piece first.
constexpr qint64 kPieceSize = 32 * 1024;
static_assert(kPieceSize >= static_cast<qint64>(kMinFileSize));

// The caller keeps count within the size of piece, which is not resized here.
void ReadPiece(BinaryFile& file, qint64 offset, qint64 count, std::vector<char>& piece) {
    const QByteArray bytes = file.Read(offset, count);
    std::memcpy(piece.data(), bytes.constData(), static_cast<std::size_t>(count));
}

// Removes what a restore that made the save anew and was cut off left
// beside it: its temporary files, unless another run is still writing one.
void RemoveLeftoverCopies(const QString& savePath) {
    const QFileInfo info(savePath);
    QStringList names;
    SystemError error;
    SystemFile::FolderNames(info.path(), names, error);
    for (const QString& name : names) {
        if (SystemFile::FinalNameOfTemporary(name) == info.fileName()) {
            SystemFile::RemoveAbandonedFile(info.path() + QLatin1Char('/') + name);
        }
    }
}

// Makes the gone save anew as a copy of the backup (see RestoreFromBackup).
RestoreResult MakeAnew(const QString& savePath, BinaryFile& backup) {
    RemoveLeftoverCopies(savePath);
    try {
        CopyWholeFile(backup, savePath, backup.Permissions(), kLongestBackedUpFile,
                      SystemFile::Placing::NewOnly);
    } catch (const SaveFileError& error) {
        throw SaveFileError(error.Message + QStringLiteral("\n\n") + kNoSaveMadeWords.toString());
    }
    RestoreResult result;
    result.Created = true;
    return result;
}

} // namespace

BackupComparison CompareWithBackup(const QString& savePath, const QString& backupPath) {
    BackupComparison c;
    BinaryFile save(savePath, BinaryFile::Mode::Read);
    BinaryFile backup(backupPath, BinaryFile::Mode::Read);
    c.SaveLength = save.Size();
    c.BackupLength = backup.Size();
    std::vector<char> pieceA(static_cast<std::size_t>(kPieceSize));
    std::vector<char> pieceB(pieceA.size());
    constexpr auto kLayout = static_cast<qint64>(kMinFileSize);
    // A file shorter than the layout skips the field comparison and leaves its flag unset; stray
    // runs are still sought.
    if (c.SaveLength >= kLayout && c.BackupLength >= kLayout) {
        ReadPiece(save, 0, kLayout, pieceA);
        ReadPiece(backup, 0, kLayout, pieceB);
        ParseSaveImage(reinterpret_cast<const std::uint8_t*>(pieceA.data()), c.Save);
        ParseSaveImage(reinterpret_cast<const std::uint8_t*>(pieceB.data()), c.Backup);
        c.Fields = FieldDifferences(c.Save, c.Backup);
        c.FieldsCompared = true;
    }
    // Bytes past the shorter file's end are not compared: with lengths 100000 and 90000, only the
    // first 90000 count, and the rest shows in the two lengths. The reads overwrite the layout
    // bytes, so parsing has to come first.
    ForEachStrayRun(
        std::min(c.SaveLength, c.BackupLength), pieceA, pieceB,
        [&](qint64 offset, qint64 count) {
            ReadPiece(save, offset, count, pieceA);
            ReadPiece(backup, offset, count, pieceB);
        },
        [&c](const ByteSpan& run) {
            // Counting goes on once the list is full, so the count can exceed the runs kept.
            if (c.FirstStrayRuns.size() < BackupComparison::kKeptStrayRuns) {
                c.FirstStrayRuns.push_back(run);
            }
            ++c.StrayRunCount;
        });
    return c;
}

bool IsSaveGone(const QString& savePath) {
    SystemError error;
    return SystemFile::KindOfEntry(savePath, error) == SystemFile::EntryKind::Missing;
}

bool IsRestorableLength(qint64 length) {
    return length >= static_cast<qint64>(kMinFileSize) && length <= kLongestBackedUpFile;
}

RestoreResult RestoreFromBackup(const QString& savePath, const QString& backupPath) {
    QByteArray bytes;
    {
        BinaryFile source(backupPath, BinaryFile::Mode::Read);
        if (!IsRestorableLength(source.Size())) {
            throw SaveFileError(
                RestoreRefusedMessage(savePath, NotASaveBackupReason(backupPath, source.Size())));
        }
        if (IsSaveGone(savePath)) {
            return MakeAnew(savePath, source);
        }
        bytes = source.Read(0, source.Size());
    }
    // The file as it is now is backed up first: without that copy the
    // restore could not be undone, so it is not made.
    InPlaceOptions options;
    options.NewLength = bytes.size();
    options.LeastSize = 0; // a save cut short is put back whole, its length too
    options.BackupRequired = true;
    options.KeepBackup = backupPath;
    const InPlaceResult result = WriteInPlace(
        savePath, {}, [&](QByteArray& image) { image = bytes; }, {}, kRestoreWords, options);
    if (result.BackupPath.isEmpty()) {
        return {}; // the save already held the backup's bytes
    }
    return {result.BackupPath, false, result.Messages()};
}
