// SaveData: the fields of a save file as the editor holds them in memory (one
// array per field of each table), with the name fields' texts and bytes.
// What the editor knows of the file itself is KnownFile.h's.
#pragma once

#include "format/SaveLayout.h"

#include <QString>
#include <array>
#include <cstdint>

// A name field: a text of exactly 18 characters, and the 18 bytes it was read
// from. A name that is not changed is written back as those bytes, so that
// bytes that do not decode cleanly, or that decode to a character whose
// encoding is another byte pair, survive a save untouched. A name read from
// bytes is decoded when its text is first asked for: a load takes the 90
// names' bytes, and the forms show one name at a time.
struct Name18 {
    // The bytes of the last Read (only Read changes them).
    std::array<std::uint8_t, SaveLayout::kNameSize> Stored{};

    // The text: the stored bytes decoded (filled with spaces to 18
    // characters), or the text set since.
    const QString& Text() const;
    void SetText(const QString& text);

    // The 18 bytes that a save writes for this name.
    std::array<std::uint8_t, SaveLayout::kNameSize> Bytes() const;
    // Whether the stored bytes decode without a replaced byte.
    bool DecodesCleanly() const;

    static Name18 FromBytes(const std::uint8_t* bytes);
    // Takes the 18 bytes as the name's, and their text as its text.
    void Read(const std::uint8_t* bytes);

    // Equal in the text and in the stored bytes.
    bool operator==(const Name18& other) const;

private:
    mutable QString Text_;
    // Whether Text_ holds the text: false from Read until the text is asked
    // for or set.
    mutable bool Decoded_ = true;
    // Whether the text was set (or never read from bytes): only then may the
    // bytes a save writes differ from the stored ones.
    bool Set_ = true;
};

// Fits a text to a fixed number of characters: cut after the last one that
// fits, or filled with spaces at the end.
QString FitText(const QString& text, int length);

// The 18 bytes of a name text: its code page 932 form cut to 18 bytes, with a
// space where the cut would leave half of a double-byte character, and filled
// with spaces.
std::array<std::uint8_t, SaveLayout::kNameSize> EncodeName18(const QString& text);

struct MsTable {
    std::array<std::uint8_t, SaveLayout::kMsCount> PlatoonNo{};
    std::array<std::uint8_t, SaveLayout::kMsCount> RegNo{};
    std::array<std::uint8_t, SaveLayout::kMsCount> UnitType{};
    std::array<std::int16_t, SaveLayout::kMsCount> Ap{};
    std::array<std::int16_t, SaveLayout::kMsCount> Exp{};

    bool operator==(const MsTable&) const = default;
};

struct BattleshipTable {
    std::array<std::uint8_t, SaveLayout::kBattleshipCount> RegNo{};
    std::array<std::uint8_t, SaveLayout::kBattleshipCount> ShipType{};
    std::array<std::int16_t, SaveLayout::kBattleshipCount> Ap{};
    std::array<std::int16_t, SaveLayout::kBattleshipCount> Exp{};

    bool operator==(const BattleshipTable&) const = default;
};

struct PlatoonTable {
    std::array<std::uint8_t, SaveLayout::kPlatoonCount> PlatoonNo{};
    std::array<std::int16_t, SaveLayout::kPlatoonCount> X{};
    std::array<std::int16_t, SaveLayout::kPlatoonCount> Y{};
    std::array<std::uint8_t, SaveLayout::kPlatoonCount> BoardedShip{};
    std::array<std::uint8_t, SaveLayout::kPlatoonCount> HomeShip{};
    std::array<std::uint8_t, SaveLayout::kPlatoonCount> Ms1{};
    std::array<std::uint8_t, SaveLayout::kPlatoonCount> Ms2{};
    std::array<std::uint8_t, SaveLayout::kPlatoonCount> Ms3{};
    std::array<std::int16_t, SaveLayout::kPlatoonCount> Status{};
    std::array<Name18, SaveLayout::kPlatoonCount> Name{};

    bool operator==(const PlatoonTable&) const = default;
};

struct FleetTable {
    std::array<std::int16_t, SaveLayout::kFleetCount> ShipNo{};
    std::array<std::int16_t, SaveLayout::kFleetCount> X{};
    std::array<std::int16_t, SaveLayout::kFleetCount> Y{};
    std::array<std::uint8_t, SaveLayout::kFleetCount> Platoon1{};
    std::array<std::uint8_t, SaveLayout::kFleetCount> Platoon2{};
    std::array<std::uint8_t, SaveLayout::kFleetCount> Platoon3{};
    std::array<std::int16_t, SaveLayout::kFleetCount> Status{};
    std::array<Name18, SaveLayout::kFleetCount> Name{};

    bool operator==(const FleetTable&) const = default;
};

struct SaveData {
    // Full path of the open save file. It is kept whole: a path cut to a
    // fixed length would name another file.
    QString SavePath;

    std::uint8_t ScenarioCode = 0;
    std::uint8_t TurnsElapsed = 0;
    std::uint8_t Year = 0;
    std::uint8_t Month = 0;
    std::uint8_t Day = 0;
    std::int16_t Score = 0;
    std::array<std::int16_t, SaveLayout::kItemCountCount> ItemCounts{};

    MsTable Ms;
    BattleshipTable Battleship;
    PlatoonTable Platoon;
    FleetTable Fleet;

    // Index of the entry that the open editor shows.
    std::uint8_t RecordCursor = 0;

    // Equal in every member.
    bool operator==(const SaveData&) const = default;
};
