// The MS unit types: stored code, list position and display name.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

struct UnitTypeEntry {
    int Position;                          // 0..74, the place in every type list
    std::uint8_t Code;                     // the code stored when this entry is picked
    std::optional<std::uint8_t> AliasCode; // a second code read as this entry
    QStringView Name;                      // display name
};

inline constexpr int kUnitTypeCount = 75;

// The entry whose code or alias code is code, or nullptr (52..62, 89, 91..255).
const UnitTypeEntry* UnitTypeByCode(std::uint8_t code);
// The entry whose display name equals the text exactly, or nullptr.
const UnitTypeEntry* UnitTypeByName(const QString& text);
// The entry at position 0..74.
const UnitTypeEntry& UnitTypeAt(int position);
