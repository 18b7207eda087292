#include "scenario/ScenarioChange.h"

#include "catalogues/StatusWords.h"
#include "save/Backup.h"
#include "save/BinaryFile.h"
#include "save/ByteOrder.h"
#include "save/LoadedSave.h"
#include "save/SaveError.h"
#include "save/SaveFields.h"
#include "save/SaveLayout.h"
#include "scenario/ScenarioSnapshot.h"

#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

using namespace SaveLayout;

namespace {

// Region B ends here: a capture needs the source to reach this far.
constexpr std::size_t kRegionsEnd = kRegionBOffset + kRegionBSize;

// The end of every message after which the save file is as it was.
const QString kSaveUnchanged =
    QStringLiteral("シナリオは変更していません。セーブファイルは元のままです。");

// Refuses a file, or the bytes just read from it, of fewer than needed
// bytes. what names the file's role in the message; consequence, when not
// empty, ends it.
void CheckSize(const QString& what, const QString& path, qint64 size, std::size_t needed,
               const QString& consequence) {
    if (size < static_cast<qint64>(needed)) {
        throw SaveFileError(
            QStringLiteral("%1「%2」が短すぎます。\n"
                           "大きさ：%3 バイト（%4 バイト以上必要です）")
                .arg(what, ShownPath(path))
                .arg(size)
                .arg(needed) +
            (consequence.isEmpty() ? QString() : QStringLiteral("\n") + consequence));
    }
}

// Refuses a file that is missing or shorter than needed, before anything is
// opened.
void CheckFile(const QString& what, const QString& path, std::size_t needed,
               const QString& consequence) {
    const qint64 size = RegularFileSize(path);
    if (size < 0) {
        throw SaveFileError(QStringLiteral("%1「%2」が見つかりません。\n%3")
                                .arg(what, ShownPath(path), consequence));
    }
    CheckSize(what, path, size, needed, consequence);
}

// Puts the start position into every fleet and platoon record of the image:
// fleets not yet acted, platoons aboard their home ship as LoadedSave holds
// it. Empty slots are placed as well (an empty platoon slot, home ship 255,
// is then aboard nothing).
void PlaceAtStart(std::uint8_t* image, StartPosition start) {
    for (int k = 0; k < kFleetCount; ++k) {
        WriteS16Le(image + FleetField(k, kFleetX), start.X);
        WriteS16Le(image + FleetField(k, kFleetY), start.Y);
        WriteS16Le(image + FleetField(k, kFleetStatus), kFleetStatusNotActed);
    }
    for (int i = 0; i < kPlatoonCount; ++i) {
        WriteS16Le(image + PlatoonField(i, kPlatoonX), start.X);
        WriteS16Le(image + PlatoonField(i, kPlatoonY), start.Y);
        image[PlatoonField(i, kPlatoonBoardedShip)] = LoadedSave.Platoon.HomeShip[i];
    }
}

// The bytes a change writes: both regions, the code and the turn count, and
// for the scenarios with a start position the placed fleet and platoon
// fields. Built once each, in file order.
const std::vector<ByteSpan>& ChangedFieldSpans(bool placed) {
    const auto build = [](bool withPlaces) {
        std::vector<ByteSpan> spans = FieldSpans([withPlaces](const SaveField& field) {
            return field.ByScenario == ScenarioWrite::Always ||
                   (withPlaces && field.ByScenario == ScenarioWrite::Placing);
        });
        spans.push_back({static_cast<qint64>(kRegionAOffset),
                         static_cast<qint64>(kRegionAOffset + kRegionASize)});
        spans.push_back({static_cast<qint64>(kRegionBOffset),
                         static_cast<qint64>(kRegionBOffset + kRegionBSize)});
        std::sort(spans.begin(), spans.end(),
                  [](const ByteSpan& a, const ByteSpan& b) { return a.Begin < b.Begin; });
        return spans;
    };
    static const std::vector<ByteSpan> unplaced = build(false);
    static const std::vector<ByteSpan> withPlaces = build(true);
    return placed ? withPlaces : unplaced;
}

// Brings LoadedSave in step with the bytes the change wrote into the image,
// as the save parser reads them: every field with a byte in the written
// spans (MS record 0's PlatoonNo lies in region A; the shared records'
// platoon Status is the fleet's). Every other field, edits not yet saved
// included, stays as it is.
void FollowChange(const std::uint8_t* image, const std::vector<ByteSpan>& written) {
    for (const SaveField& field : SaveFields()) {
        for (int i = 0; i < field.Count; ++i) {
            // written is sorted and its spans do not overlap: only the last
            // one that begins before the field ends can reach into it.
            const ByteSpan span = FieldSpan(field, i);
            const auto after =
                std::upper_bound(written.begin(), written.end(), span.End - 1,
                                 [](qint64 offset, const ByteSpan& w) { return offset < w.Begin; });
            if (after != written.begin() && std::prev(after)->End > span.Begin) {
                ReadFieldRecord(field, i, image, LoadedSave);
            }
        }
    }
}

} // namespace

std::optional<QString> ChangeScenario(const ScenarioEntry& entry, const QDir& snapshotFolder,
                                      const ConfirmChangedFile& confirm) {
    const QString savePath = LoadedSave.SavePath;
    const QString snapshotName = entry.SnapshotFile.toString();
    const QString snapshotPath = SnapshotFileIn(snapshotFolder.path(), snapshotName)
                                     .value_or(snapshotFolder.filePath(snapshotName));
    CheckFile(QStringLiteral("セーブファイル"), savePath, kMinFileSize, kSaveUnchanged);
    CheckFile(QStringLiteral("シナリオファイル"), snapshotPath, kSnapshotSize, kSaveUnchanged);

    QByteArray whole;
    std::optional<SnapshotRegions> regions;
    std::optional<BinaryFile> save;
    // The read of the save before the write. The game may have cut it short
    // since its size was checked: only bytes just read, and enough of them,
    // are worked on.
    const auto readSave = [&] {
        whole = ReadBeforeWrite(*save);
        CheckSize(QStringLiteral("セーブファイル"), savePath, whole.size(), kMinFileSize,
                  QString());
    };
    try {
        save.emplace(savePath, BinaryFile::Mode::ReadWrite);
        BinaryFile snapshot(snapshotPath, BinaryFile::Mode::Read);
        readSave();
        const QByteArray snapshotBytes = snapshot.ReadUpTo(0, static_cast<qint64>(kSnapshotSize));
        CheckSize(QStringLiteral("シナリオファイル"), snapshotPath, snapshotBytes.size(),
                  kSnapshotSize, QString());
        regions = SnapshotToRegions(snapshotBytes);
    } catch (const SaveFileError& error) {
        throw SaveFileError(error.Message + QStringLiteral("\n\n") + kSaveUnchanged);
    }

    // The new bytes, built in memory over the file's bytes as just read:
    // region A, then region B (the snapshot byte both share lands at the end
    // of A and the start of B), the header, and for the scenarios with a
    // start position the fleet and platoon fields. Only the bytes that differ
    // from the file are written.
    const std::vector<ByteSpan>& spans = ChangedFieldSpans(entry.Start.has_value());
    QByteArray before;
    QByteArray after;
    const auto build = [&] {
        before = whole.left(static_cast<qsizetype>(kMinFileSize));
        after = before;
        auto* image = reinterpret_cast<std::uint8_t*>(after.data());
        std::copy_n(regions->A.constData(), kRegionASize, after.data() + kRegionAOffset);
        std::copy_n(regions->B.constData(), kRegionBSize, after.data() + kRegionBOffset);
        image[kScenarioCode] = entry.Code;
        image[kTurnsElapsed] = 0;
        if (entry.Start) {
            PlaceAtStart(image, *entry.Start);
            image[kTurnsElapsed] = 1;
        }
    };
    build();

    std::optional<QString> backupWarning;
    if (after != before) {
        if (ChangedSinceKnown(before, save->Size(), spans)) {
            if (confirm && !confirm()) {
                return std::nullopt;
            }
            try {
                readSave(); // the file as it is now that the user has answered
            } catch (const SaveFileError& error) {
                throw SaveFileError(error.Message + QStringLiteral("\n\n") + kSaveUnchanged);
            }
            build();
        }
        backupWarning = BackUpBeforeFirstWrite(*save, LoadedSave.SavePath, LoadedSave.BackupMade);
    }
    try {
        WriteChangedBytes(*save, before, after, spans);
    } catch (const SaveWriteError& error) {
        throw SaveFileError(error.Message + QStringLiteral("\n\n") +
                            (error.Restored
                                 ? kSaveUnchanged
                                 : QStringLiteral("セーブファイルを元に戻せなかった可能性があります"
                                                  "（一部だけ書き換わっていることがあります）。"
                                                  "シナリオ変更をやり直してください。")));
    }
    const auto* image = reinterpret_cast<const std::uint8_t*>(after.constData());
    FollowChange(image, spans);
    KnowWritten(after, save->Size(), spans);
    return backupWarning;
}

void CaptureSnapshot(const QString& sourceSavePath, const QString& snapshotPath) {
    const QString untouched =
        QStringLiteral("シナリオファイル「%1」は書き込んでいません。").arg(ShownPath(snapshotPath));
    CheckFile(QStringLiteral("セーブファイル"), sourceSavePath, kRegionsEnd, untouched);

    QByteArray snapshot;
    try {
        BinaryFile source(sourceSavePath, BinaryFile::Mode::Read);
        const QByteArray regionA =
            source.ReadUpTo(static_cast<qint64>(kRegionAOffset), static_cast<qint64>(kRegionASize));
        const QByteArray regionB =
            source.ReadUpTo(static_cast<qint64>(kRegionBOffset), static_cast<qint64>(kRegionBSize));
        // The source may have been cut short since its size was checked.
        const qint64 reached = regionA.size() < static_cast<qsizetype>(kRegionASize)
                                   ? static_cast<qint64>(kRegionAOffset) + regionA.size()
                                   : static_cast<qint64>(kRegionBOffset) + regionB.size();
        CheckSize(QStringLiteral("セーブファイル"), sourceSavePath, reached, kRegionsEnd,
                  QString());
        snapshot = SnapshotFromRegions(regionA, regionB);
    } catch (const SaveFileError& error) {
        throw SaveFileError(error.Message + QStringLiteral("\n\n") + untouched);
    }

    // The snapshot replaces the old one only when it is complete.
    try {
        WriteWholeFile(snapshotPath, snapshot);
    } catch (const SaveFileError& error) {
        throw SaveFileError(error.Message +
                            QStringLiteral("\n\nシナリオファイルは書き込み前のままです。"));
    }
}
