// The editor's jobs as the C floor (FileFloor.h) does them: the bytes each
// puts into the save's layout, and the floor_job that runs it. The
// benchmarks and the system-call driver share them.
#pragma once

#include "FileFloor.h"
#include "bytes/ByteOrder.h"
#include "catalogues/ScenarioCatalogue.h"
#include "catalogues/StatusWords.h"
#include "format/SaveImage.h"
#include "format/SaveLayout.h"
#include "save/OpenSave.h"
#include "scenario/ScenarioChange.h"
#include "scenario/ScenarioSnapshot.h"

#include <QByteArray>
#include <cstring>
#include <vector>

namespace FloorJobs {

// The fields as the floor takes them: begin, end, begin, end, ...
inline std::vector<unsigned long long> Flat(const std::vector<ByteSpan>& spans) {
    std::vector<unsigned long long> flat;
    for (const ByteSpan& span : spans) {
        flat.push_back(static_cast<unsigned long long>(span.Begin));
        flat.push_back(static_cast<unsigned long long>(span.End));
    }
    return flat;
}
// The fields a save writes, and those of a scenario change (placed: with a
// start position), as the editor's write takes them.
inline const std::vector<unsigned long long>& SaveFieldList() {
    static const std::vector<unsigned long long> fields = Flat(EditableFieldSpans());
    return fields;
}
inline const std::vector<unsigned long long>& ScenarioFieldList(bool placed) {
    static const std::vector<unsigned long long> unplaced = Flat(ScenarioChangeSpans(false));
    static const std::vector<unsigned long long> withPlaces = Flat(ScenarioChangeSpans(true));
    return placed ? withPlaces : unplaced;
}

// Puts the bytes a save owns, from the layout image given as the context.
inline void PutOwnedBytes(unsigned char* image, const unsigned char*, void* context) {
    const auto* source = static_cast<const QByteArray*>(context);
    for (const ByteSpan& span : EditableFieldSpans()) {
        std::memcpy(image + span.Begin, source->constData() + span.Begin,
                    static_cast<std::size_t>(span.End - span.Begin));
    }
}

// A save of the save file at path that puts the owned bytes of the layout
// image: it writes what differs, and with no difference it only reads.
// With a record path, the write can be undone (see floor_write).
inline floor_job SaveJob(const QByteArray& path, const QByteArray& image,
                         const char* record = nullptr) {
    return {path.constData(),
            SaveLayout::kMinFileSize,
            nullptr,
            0,
            PutOwnedBytes,
            const_cast<QByteArray*>(&image),
            record,
            SaveFieldList().data(),
            SaveFieldList().size() / 2};
}

// A scenario change into the image: both regions from the snapshot, code and
// turn count, and where the scenario has one the start position (fleets not
// yet acted, platoons aboard their home ship). The entry is the context.
inline void PutScenario(unsigned char* image, const unsigned char* snapshot, void* context) {
    using namespace SaveLayout;
    const auto& entry = *static_cast<const ScenarioEntry*>(context);
    std::memcpy(image + kRegionAOffset, snapshot, kRegionASize);
    std::memcpy(image + kRegionBOffset, snapshot + kSnapshotRegionBStart, kRegionBSize);
    image[kScenarioCode] = entry.Code;
    image[kTurnsElapsed] = 0;
    if (!entry.Start) {
        return;
    }
    image[kTurnsElapsed] = 1;
    for (int k = 0; k < kFleetCount; ++k) {
        WriteS16Le(image + FleetField(k, kFleetX), entry.Start->X);
        WriteS16Le(image + FleetField(k, kFleetY), entry.Start->Y);
        WriteS16Le(image + FleetField(k, kFleetStatus), kFleetStatusNotActed);
    }
    for (int i = 0; i < kPlatoonCount; ++i) {
        WriteS16Le(image + PlatoonField(i, kPlatoonX), entry.Start->X);
        WriteS16Le(image + PlatoonField(i, kPlatoonY), entry.Start->Y);
        image[PlatoonField(i, kPlatoonBoardedShip)] = image[PlatoonField(i, kPlatoonHomeShip)];
    }
}

// The change of the save at savePath to the entry's scenario, from the
// snapshot file at snapshotPath.
inline floor_job ScenarioJob(const QByteArray& savePath, const QByteArray& snapshotPath,
                             const ScenarioEntry& entry, const char* record = nullptr) {
    return {savePath.constData(),
            SaveLayout::kMinFileSize,
            snapshotPath.constData(),
            kSnapshotSize,
            PutScenario,
            const_cast<ScenarioEntry*>(&entry),
            record,
            ScenarioFieldList(entry.Start.has_value()).data(),
            ScenarioFieldList(entry.Start.has_value()).size() / 2};
}

} // namespace FloorJobs
