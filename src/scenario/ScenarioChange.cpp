#include "scenario/ScenarioChange.h"

#include "bytes/ByteOrder.h"
#include "catalogues/StatusWords.h"
#include "files/BinaryFile.h"
#include "files/InPlaceWrite.h"
#include "files/SaveError.h"
#include "format/SaveFields.h"
#include "format/SaveLayout.h"
#include "save/OpenSave.h"
#include "save/SaveMessages.h"
#include "scenario/ScenarioSnapshot.h"

#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

using namespace SaveLayout;

namespace {

// Region B ends here: a capture needs the source to reach this far.
constexpr std::size_t kRegionsEnd = kRegionBOffset + kRegionBSize;

// Refuses a file, or the bytes just read from it, of fewer than needed
// bytes.
void CheckSize(FileRole role, const QString& path, qint64 size, std::size_t needed) {
    if (size < static_cast<qint64>(needed)) {
        throw SaveFileError(TooShortMessage(role, path, size, needed));
    }
}

// Refuses a file that is missing or shorter than needed, before anything is
// opened.
void CheckFile(FileRole role, const QString& path, std::size_t needed) {
    const qint64 size = RegularFileSize(path);
    if (size < 0) {
        throw SaveFileError(MissingFileMessage(role, path));
    }
    CheckSize(role, path, size, needed);
}

// The regions of the snapshot file at path, read whole.
SnapshotRegions ReadSnapshot(const QString& path) {
    BinaryFile snapshot(path, BinaryFile::Mode::Read);
    const QByteArray bytes = snapshot.ReadUpTo(0, static_cast<qint64>(kSnapshotSize));
    CheckSize(FileRole::Snapshot, path, bytes.size(), kSnapshotSize);
    return *SnapshotToRegions(bytes);
}

// Puts the start position into every fleet and platoon record of the image,
// field by field as the field table places them: fleets not yet acted,
// platoons aboard their home ship as data holds it. Empty slots are
// placed as well (an empty platoon slot, home ship 255, is then aboard
// nothing).
void PlaceAtStart(const SaveData& data, std::uint8_t* image, StartPosition start) {
    for (const SaveField& field : SaveFields()) {
        for (int i = 0; i < field.Count && Places(field.ByScenario); ++i) {
            int value = 0;
            switch (field.ByScenario) {
            case ScenarioWrite::StartX:
                value = start.X;
                break;
            case ScenarioWrite::StartY:
                value = start.Y;
                break;
            case ScenarioWrite::NotActed:
                value = kFleetStatusNotActed;
                break;
            case ScenarioWrite::HomeShip:
                value = data.Platoon.HomeShip[static_cast<std::size_t>(i)];
                break;
            case ScenarioWrite::Never:
            case ScenarioWrite::Always:
                break;
            }
            std::uint8_t* p = image + field.At(i);
            if (field.Width == 2) {
                WriteS16Le(p, static_cast<std::int16_t>(value));
            } else {
                WriteU8(p, static_cast<std::uint8_t>(value));
            }
        }
    }
}

// Brings data in step with the bytes the change wrote into the image,
// as the save parser reads them: every field with a byte in the written
// spans (MS record 0's PlatoonNo lies in region A; the shared records'
// platoon Status is the fleet's). Every other field, edits not yet saved
// included, stays as it is.
void FollowChange(SaveData& data, const std::uint8_t* image, const std::vector<ByteSpan>& written) {
    const auto endsBefore = [](const ByteSpan& w, qint64 offset) { return w.End <= offset; };
    for (const SaveField& field : SaveFields()) {
        // written is sorted and its spans do not overlap, and a field's
        // records follow each other: one walk over both, from the first
        // written span that ends after the field's first record begins.
        auto w = std::lower_bound(written.begin(), written.end(), static_cast<qint64>(field.At(0)),
                                  endsBefore);
        for (int i = 0; i < field.Count && w != written.end(); ++i) {
            const ByteSpan span = FieldSpan(field, i);
            while (w != written.end() && w->End <= span.Begin) {
                ++w;
            }
            if (w != written.end() && w->Begin < span.End) {
                ReadFieldRecord(field, i, image, data);
            }
        }
    }
}

} // namespace

const std::vector<ByteSpan>& ScenarioChangeSpans(bool placed) {
    const auto build = [](bool withPlaces) {
        std::vector<ByteSpan> spans = FieldSpans([withPlaces](const SaveField& field) {
            return field.ByScenario == ScenarioWrite::Always ||
                   (withPlaces && Places(field.ByScenario));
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

std::optional<QString> ChangeScenario(OpenSave& save, const ScenarioEntry& entry,
                                      const QDir& snapshotFolder,
                                      const ConfirmChangedFile& confirm) {
    const QString savePath = save.Data.SavePath;
    const QString snapshotName = entry.SnapshotFile.toString();
    const QString snapshotPath = SnapshotFileIn(snapshotFolder.path(), snapshotName)
                                     .value_or(snapshotFolder.filePath(snapshotName));
    std::optional<SnapshotRegions> regions;
    try {
        CheckFile(FileRole::Save, savePath, kMinFileSize);
        CheckFile(FileRole::Snapshot, snapshotPath, kSnapshotSize);
        regions = ReadSnapshot(snapshotPath);
    } catch (const SaveFileError& error) {
        throw SaveFileError(
            WriteFailedMessage(WriteFailure::Untouched, error.Message, kScenarioChangeWords));
    }

    // The new bytes, built over the save's bytes as just read: region A,
    // then region B (the snapshot byte both share lands at the end of A and
    // the start of B), the header, and for the scenarios with a start
    // position the fleet and platoon fields.
    const std::vector<ByteSpan>& spans = ScenarioChangeSpans(entry.Start.has_value());
    const auto build = [&](QByteArray& after) {
        auto* image = reinterpret_cast<std::uint8_t*>(after.data());
        std::copy_n(regions->A.constData(), kRegionASize, after.data() + kRegionAOffset);
        std::copy_n(regions->B.constData(), kRegionBSize, after.data() + kRegionBOffset);
        image[kScenarioCode] = entry.Code;
        image[kTurnsElapsed] = 0;
        if (entry.Start) {
            PlaceAtStart(save.Data, image, *entry.Start);
            image[kTurnsElapsed] = 1;
        }
    };
    const InPlaceResult result = WriteInPlace(savePath, spans, build, confirm, kScenarioChangeWords,
                                              KnownSaveOptions(save.Known));
    if (!result.Declined) {
        FollowChange(save.Data, reinterpret_cast<const std::uint8_t*>(result.Image.constData()),
                     spans);
    }
    return result.Messages();
}

void CaptureSnapshot(const QString& sourceSavePath, const QString& snapshotPath) {
    QByteArray snapshot;
    try {
        CheckFile(FileRole::Save, sourceSavePath, kRegionsEnd);
        BinaryFile source(sourceSavePath, BinaryFile::Mode::Read);
        const QByteArray regionA =
            source.ReadUpTo(static_cast<qint64>(kRegionAOffset), static_cast<qint64>(kRegionASize));
        const QByteArray regionB =
            source.ReadUpTo(static_cast<qint64>(kRegionBOffset), static_cast<qint64>(kRegionBSize));
        // The source may have been cut short since its size was checked.
        const qint64 reached = regionA.size() < static_cast<qsizetype>(kRegionASize)
                                   ? static_cast<qint64>(kRegionAOffset) + regionA.size()
                                   : static_cast<qint64>(kRegionBOffset) + regionB.size();
        CheckSize(FileRole::Save, sourceSavePath, reached, kRegionsEnd);
        snapshot = SnapshotFromRegions(regionA, regionB);
    } catch (const SaveFileError& error) {
        throw SaveFileError(SnapshotNotWrittenMessage(error.Message, snapshotPath));
    }

    // The snapshot replaces the old one only when it is complete.
    try {
        WriteWholeFile(snapshotPath, snapshot);
    } catch (const SaveFileError& error) {
        throw SaveFileError(SnapshotKeptMessage(error.Message));
    }
}
