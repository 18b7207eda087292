// Save images of any content: parsing never reads outside the image, a load
// followed by a save without edits gives the image back byte for byte, and
// the fields of another image put into this one change exactly the bytes a
// save owns.
//
// Inputs of at least 26829 bytes are images as they are (ReadSave reads the
// first 26829 bytes of a longer file; the rest must survive a save). Shorter
// inputs, which ReadSave refuses, are repeated to fill 26829 bytes, so that
// small inputs still reach every field.
#include "FuzzCheck.h"
#include "LoadedSave.h"
#include "SaveLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace SaveLayout;

namespace {

struct Run {
    std::size_t Offset;
    std::size_t Count;
};

// The stretches of a save image that a save writes, from the layout alone.
std::vector<Run> EditableRuns() {
    std::vector<Run> runs = {{kItemCountsOffset, 2 * kItemCountCount}};
    for (int i = 0; i < kBattleshipCount; ++i) {
        runs.push_back({BattleshipField(i, kBattleshipRegNo), 1});
        runs.push_back({BattleshipField(i, kBattleshipShipType), 1});
        runs.push_back({BattleshipField(i, kBattleshipAp), 2});
        runs.push_back({BattleshipField(i, kBattleshipExp), 2});
    }
    for (int i = 0; i < kMsCount; ++i) {
        runs.push_back({MsField(i, kMsPlatoonNo), 1});
        runs.push_back({MsField(i, kMsRegNo), 1});
        runs.push_back({MsField(i, kMsUnitType), 1});
        runs.push_back({MsField(i, kMsAp), 2});
        runs.push_back({MsField(i, kMsExp), 2});
    }
    for (int i = 0; i < kPlatoonCount; ++i) {
        runs.push_back({PlatoonField(i, kPlatoonName), kNameSize});
    }
    for (int k = 0; k < kFleetCount; ++k) {
        runs.push_back({FleetField(k, kFleetName), kNameSize});
    }
    return runs;
}

bool SameName(const Name18& a, const Name18& b) {
    return a.Text == b.Text && a.Stored == b.Stored;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const std::vector<Run> editable = EditableRuns();

    // The per-byte work is done with memcpy and memcmp: this code is
    // instrumented for coverage too, and a loop over 26829 bytes would cost
    // more than the parsing it checks.
    std::vector<std::uint8_t> image(std::max(size, kMinFileSize));
    std::memcpy(image.data(), data, size);
    for (std::size_t filled = size; filled < image.size(); filled *= 2) {
        std::memcpy(image.data() + filled, image.data(), std::min(filled, image.size() - filled));
    }

    SaveData loaded;
    ParseSaveImage(image.data(), loaded);
    for (const Name18& name : loaded.Platoon.Name) {
        FuzzCheck(name.Text.size() == static_cast<qsizetype>(kNameSize), "platoon name length");
    }
    for (const Name18& name : loaded.Fleet.Name) {
        FuzzCheck(name.Text.size() == static_cast<qsizetype>(kNameSize), "fleet name length");
    }

    // A load followed by a save without edits changes nothing.
    std::vector<std::uint8_t> saved = image;
    PutEditableFields(loaded, saved.data());
    FuzzCheck(saved == image, "a save without edits changed the image");

    // Another image: this one turned by a byte, so that neighbouring fields
    // trade places.
    std::vector<std::uint8_t> other(image.size());
    std::memcpy(other.data(), image.data() + 1, image.size() - 1);
    other.back() = image.front();
    SaveData edits;
    ParseSaveImage(other.data(), edits);
    // The platoon view of the records shared with fleets renamed alone: the
    // fleet view is written after it, so the fleet's name is what the file
    // gets, and the expected bytes below stay the other image's.
    for (int k = 0; k < kSharedRecordCount; ++k) {
        edits.Platoon.Name[kFirstSharedPlatoon + k].Text = edits.Platoon.Name[k].Text;
    }
    std::vector<std::uint8_t> mixed = image;
    PutEditableFields(edits, mixed.data());
    std::vector<std::uint8_t> expected = image;
    for (const Run& run : editable) {
        std::memcpy(expected.data() + run.Offset, other.data() + run.Offset, run.Count);
    }
    FuzzCheck(mixed == expected, "a save wrote other bytes than the fields it owns");

    // Read back, the mixed image holds the edits in the editable fields and
    // the first image's values everywhere else.
    SaveData reread;
    ParseSaveImage(mixed.data(), reread);
    FuzzCheck(reread.ItemCounts == edits.ItemCounts, "item counts");
    FuzzCheck(reread.Ms.PlatoonNo == edits.Ms.PlatoonNo && reread.Ms.RegNo == edits.Ms.RegNo &&
                  reread.Ms.UnitType == edits.Ms.UnitType && reread.Ms.Ap == edits.Ms.Ap &&
                  reread.Ms.Exp == edits.Ms.Exp,
              "MS fields");
    FuzzCheck(reread.Battleship.RegNo == edits.Battleship.RegNo &&
                  reread.Battleship.ShipType == edits.Battleship.ShipType &&
                  reread.Battleship.Ap == edits.Battleship.Ap &&
                  reread.Battleship.Exp == edits.Battleship.Exp,
              "battleship fields");
    for (int i = 0; i < kPlatoonCount; ++i) {
        const int fleet = i - kFirstSharedPlatoon;
        FuzzCheck(SameName(reread.Platoon.Name[i],
                           fleet >= 0 ? edits.Fleet.Name[fleet] : edits.Platoon.Name[i]),
                  "platoon name");
    }
    for (int k = 0; k < kFleetCount; ++k) {
        FuzzCheck(SameName(reread.Fleet.Name[k], edits.Fleet.Name[k]), "fleet name");
    }
    FuzzCheck(reread.ScenarioCode == loaded.ScenarioCode &&
                  reread.TurnsElapsed == loaded.TurnsElapsed && reread.Year == loaded.Year &&
                  reread.Month == loaded.Month && reread.Day == loaded.Day &&
                  reread.Score == loaded.Score,
              "header");
    FuzzCheck(reread.Platoon.X == loaded.Platoon.X && reread.Platoon.Y == loaded.Platoon.Y &&
                  reread.Platoon.BoardedShip == loaded.Platoon.BoardedShip &&
                  reread.Platoon.HomeShip == loaded.Platoon.HomeShip &&
                  reread.Platoon.Status == loaded.Platoon.Status &&
                  reread.Fleet.ShipNo == loaded.Fleet.ShipNo &&
                  reread.Fleet.Status == loaded.Fleet.Status,
              "platoon and fleet fields a save does not write");
    return 0;
}
