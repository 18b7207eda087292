#include "save/BackupRestore.h"

#include "save/Backup.h"
#include "save/SaveError.h"
#include "save/SaveLayout.h"

#include <algorithm>
#include <cstring>

using namespace SaveLayout;

namespace {

// The comparison reads both files in pieces of this many bytes; the layout
// of each is read into its piece first.
constexpr qint64 kPieceSize = 32 * 1024;
static_assert(kPieceSize >= static_cast<qint64>(kMinFileSize));

void ReadPiece(BinaryFile& file, qint64 offset, qint64 count, std::vector<char>& piece) {
    const QByteArray bytes = file.Read(offset, count);
    std::memcpy(piece.data(), bytes.constData(), static_cast<std::size_t>(count));
}

[[noreturn]] void Refuse(const QString& savePath, const QString& reason) {
    throw SaveFileError(
        QStringLiteral("ファイル「%1」をバックアップから戻せませんでした。\n理由：%2")
            .arg(ShownPath(savePath), reason));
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
    if (c.SaveLength >= kLayout && c.BackupLength >= kLayout) {
        ReadPiece(save, 0, kLayout, pieceA);
        ReadPiece(backup, 0, kLayout, pieceB);
        ParseSaveImage(reinterpret_cast<const std::uint8_t*>(pieceA.data()), c.Save);
        ParseSaveImage(reinterpret_cast<const std::uint8_t*>(pieceB.data()), c.Backup);
        c.Fields = FieldDifferences(c.Save, c.Backup);
        c.FieldsCompared = true;
    }
    ForEachStrayRun(
        std::min(c.SaveLength, c.BackupLength), pieceA, pieceB,
        [&](qint64 offset, qint64 count) {
            ReadPiece(save, offset, count, pieceA);
            ReadPiece(backup, offset, count, pieceB);
        },
        [&c](const ByteSpan& run) {
            if (c.FirstStrayRuns.size() < BackupComparison::kKeptStrayRuns) {
                c.FirstStrayRuns.push_back(run);
            }
            ++c.StrayRunCount;
        });
    return c;
}

bool IsRestorableLength(qint64 length) {
    return length >= static_cast<qint64>(kMinFileSize) && length <= kLongestBackedUpFile;
}

std::optional<QString> RestoreFromBackup(const QString& savePath, const QString& backupPath) {
    BinaryFile source(backupPath, BinaryFile::Mode::Read);
    if (!IsRestorableLength(source.Size())) {
        Refuse(savePath,
               QStringLiteral("バックアップ「%1」は %2 バイトで、セーブファイルではありません")
                   .arg(ShownPath(backupPath))
                   .arg(source.Size()));
    }
    const QByteArray bytes = source.Read(0, source.Size());

    BinaryFile file(savePath, BinaryFile::Mode::ReadWrite);
    if (file.Size() > kLongestBackedUpFile) {
        Refuse(savePath, QStringLiteral("ファイルが %1 バイトあり、バックアップする上限の %2 MiB "
                                        "を超えるため、戻す前のバックアップを作れません")
                             .arg(file.Size())
                             .arg(kLongestBackedUpFile / (1024 * 1024)));
    }
    const QByteArray before = file.ReadUpTo(0, file.Size());
    if (before == bytes) {
        return std::nullopt;
    }
    if (before.size() != bytes.size()) {
        Refuse(savePath, QStringLiteral("バックアップの長さ（%1 バイト）がファイルの長さ（%2 "
                                        "バイト）と違います")
                             .arg(bytes.size())
                             .arg(before.size()));
    }
    // The file as it is now is backed up first: without that copy the
    // restore could not be undone, so it is not made.
    QString undo;
    try {
        undo = BackUpSaveFile(file, backupPath);
    } catch (const SaveFileError& error) {
        throw SaveFileError(QStringLiteral("ファイル「%1」をバックアップから戻せませんでした。"
                                           "戻す前のファイルのバックアップを作れず、"
                                           "戻すと元に戻せなくなるためです。\n%2")
                                .arg(ShownPath(savePath), error.Message));
    }
    try {
        WriteChangedBytes(file, before, bytes, {{0, bytes.size()}});
    } catch (const SaveWriteError& error) {
        throw SaveFileError(
            error.Message + QStringLiteral("\n\n") +
            (error.Restored
                 ? QStringLiteral("ファイルは戻す前の状態のままです。")
                 : QStringLiteral("ファイルを戻す前の状態に戻せなかった可能性があります。"
                                  "次に読み込むときに戻す前の状態に戻します。")));
    }
    return undo;
}
