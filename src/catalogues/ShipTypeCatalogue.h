// Ship types: the names of the ship classes by code.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

inline constexpr int kShipTypeCount = 12;

// The name of ship type 0..11, or none (12..255, the empty-slot 255 included).
std::optional<QStringView> ShipTypeByCode(std::uint8_t code);
// The code whose name equals the text exactly, or none.
std::optional<std::uint8_t> ShipTypeByName(const QString& text);
// The 12 names in code order: a name's list position is its code.
QStringList ShipTypeNames();
