// The status words of fleets and platoons, the markers of empty or absent
// things in the save, and the dash and word texts the screens show for them.
#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>

// Fleet Status words: 17 "未行動", 257 "基地内", 4117 "行動終了"; none otherwise.
std::optional<QStringView> FleetStatusWord(std::int16_t status);
// Platoon status word: "――――" while no turn has passed, else "未行動" for
// Status 16 and "行動終了" for any other Status.
QStringView PlatoonStatusWord(std::uint8_t turnsElapsed, std::int16_t status);

// Markers of empty or absent things.
inline constexpr std::uint8_t kEmptySlot = 255; // ShipType, UnitType, HomeShip, BoardedShip,
                                                // Ms1..Ms3, Platoon1..Platoon3, PlatoonNo
inline constexpr std::int16_t kNoFleet = -1;    // ShipNo

inline constexpr std::int16_t kFleetStatusNotActed = 17;
inline constexpr std::int16_t kFleetStatusInBase = 257;
inline constexpr std::int16_t kFleetStatusDone = 4117;
inline constexpr std::int16_t kPlatoonStatusNotActed = 16;

// Display texts.
inline constexpr QStringView kEmptySlotDashes = u"―――――――――"; // nine U+2015
inline constexpr QStringView kNoTurnDashes = u"――――";         // four U+2015
inline constexpr QStringView kBoardedWord = u"搭乗中";
inline constexpr QStringView kNotBoardedWord = u"未搭乗";
inline constexpr QStringView kNoPlatoonWord = u"未編成";
inline constexpr QStringView kOrganisingWord = u"編成中"; // TurnsElapsed 0
