// The fixed byte layout of the game's save file ("Save*.fts").
//
// Every field the editor knows sits at a fixed offset. Offsets are 0-based,
// integers little-endian, 16-bit values two's complement. This header is the
// one place that names those offsets.
#pragma once

#include <cstddef>

namespace SaveLayout {

// Smallest file on which every field lies inside the file: the last item
// count ends at offset 26828.
inline constexpr std::size_t kMinFileSize = 26829;

// SaveHeader, offsets 0..7 (offset 5 is not used).
inline constexpr std::size_t kScenarioCode = 0;
inline constexpr std::size_t kTurnsElapsed = 1;
inline constexpr std::size_t kYear = 2;
inline constexpr std::size_t kMonth = 3;
inline constexpr std::size_t kDay = 4;
inline constexpr std::size_t kScore = 6; // int16

// ItemCounts: five int16 in a row.
inline constexpr std::size_t kItemCountsOffset = 26819;
inline constexpr int kItemCountCount = 5;

// Name fields: 18 bytes of code page 932 text, filled with spaces.
inline constexpr std::size_t kNameSize = 18;

// MsRecord table.
inline constexpr std::size_t kMsOffset = 18385;
inline constexpr std::size_t kMsRecordSize = 16;
inline constexpr int kMsCount = 210;
inline constexpr std::size_t kMsPlatoonNo = 0;
inline constexpr std::size_t kMsRegNo = 2;
inline constexpr std::size_t kMsUnitType = 4;
inline constexpr std::size_t kMsAp = 6;  // int16
inline constexpr std::size_t kMsExp = 8; // int16

// BattleshipRecord table.
inline constexpr std::size_t kBattleshipOffset = 21747;
inline constexpr std::size_t kBattleshipRecordSize = 16;
inline constexpr int kBattleshipCount = 20;
inline constexpr std::size_t kBattleshipRegNo = 0;
inline constexpr std::size_t kBattleshipShipType = 2;
inline constexpr std::size_t kBattleshipAp = 4;  // int16
inline constexpr std::size_t kBattleshipExp = 6; // int16

// PlatoonRecord table.
inline constexpr std::size_t kPlatoonOffset = 9235;
inline constexpr std::size_t kPlatoonRecordSize = 52;
inline constexpr int kPlatoonCount = 70;
inline constexpr std::size_t kPlatoonPlatoonNo = 0;
inline constexpr std::size_t kPlatoonX = 2; // int16
inline constexpr std::size_t kPlatoonY = 4; // int16
inline constexpr std::size_t kPlatoonBoardedShip = 10;
inline constexpr std::size_t kPlatoonHomeShip = 11;
inline constexpr std::size_t kPlatoonMs1 = 12;
inline constexpr std::size_t kPlatoonMs2 = 13;
inline constexpr std::size_t kPlatoonMs3 = 14;
inline constexpr std::size_t kPlatoonStatus = 18; // int16
inline constexpr std::size_t kPlatoonName = 20;

// FleetRecord table. Fleet record k (k = 0..9) is the same 52 bytes as
// platoon record 60 + k.
inline constexpr std::size_t kFleetOffset = 12355;
inline constexpr std::size_t kFleetRecordSize = 52;
inline constexpr int kFleetCount = 20;
inline constexpr int kFirstSharedPlatoon = 60;
inline constexpr int kSharedRecordCount = 10;
inline constexpr std::size_t kFleetShipNo = 0; // int16
inline constexpr std::size_t kFleetX = 2;      // int16
inline constexpr std::size_t kFleetY = 4;      // int16
inline constexpr std::size_t kFleetPlatoon1 = 12;
inline constexpr std::size_t kFleetPlatoon2 = 13;
inline constexpr std::size_t kFleetPlatoon3 = 14;
inline constexpr std::size_t kFleetStatus = 18; // int16
inline constexpr std::size_t kFleetName = 20;

// The two scenario regions that scenario change overwrites from a snapshot
// file and snapshot capture copies into one. Region A's last two bytes are
// the first two of MS record 0; region B's first byte is the last byte of
// battleship record 19.
inline constexpr std::size_t kRegionAOffset = 13811;
inline constexpr std::size_t kRegionASize = 4576;
inline constexpr std::size_t kRegionBOffset = 22066;
inline constexpr std::size_t kRegionBSize = 4640;

inline constexpr std::size_t MsField(int index, std::size_t field) {
    return kMsOffset + kMsRecordSize * static_cast<std::size_t>(index) + field;
}
inline constexpr std::size_t BattleshipField(int index, std::size_t field) {
    return kBattleshipOffset + kBattleshipRecordSize * static_cast<std::size_t>(index) + field;
}
inline constexpr std::size_t PlatoonField(int index, std::size_t field) {
    return kPlatoonOffset + kPlatoonRecordSize * static_cast<std::size_t>(index) + field;
}
inline constexpr std::size_t FleetField(int index, std::size_t field) {
    return kFleetOffset + kFleetRecordSize * static_cast<std::size_t>(index) + field;
}
inline constexpr std::size_t ItemCountField(int index) {
    return kItemCountsOffset + 2 * static_cast<std::size_t>(index);
}

static_assert(FleetField(0, 0) == PlatoonField(kFirstSharedPlatoon, 0));
static_assert(PlatoonField(kPlatoonCount, 0) == FleetField(kSharedRecordCount, 0));
static_assert(kRegionAOffset + kRegionASize == kMsOffset + 2);
static_assert(BattleshipField(kBattleshipCount, 0) == kRegionBOffset + 1);
static_assert(kRegionBOffset + kRegionBSize == 26706);
static_assert(ItemCountField(kItemCountCount) == kMinFileSize);

} // namespace SaveLayout
