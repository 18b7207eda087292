// SaveFields: the one list of the fields of a save file, built on the
// offsets of SaveLayout.h. For each field: its name (as SaveData and the
// command line's reports call it), where record i of it sits, how many
// records there are, its width and sign, who writes it, and its member in
// SaveData. Parsing, the save's put and owned spans, the reports' rows and
// the follow-up after a scenario change all walk this list.
#pragma once

#include "bytes/ByteSpan.h"
#include "format/SaveData.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

// The groups of fields, each one table of records in the file (the header
// and the item counts are tables too: of one record of six fields, and of
// five records of one).
enum class SaveTable { Header, Platoon, Fleet, Ms, Battleship, Items };

// Whether a scenario change writes a field: never, always (the header's code
// and turn count), or, when the new scenario places the fleets and platoons
// at a start position, with the value it places there: the position's X or
// Y, the fleet state "not yet acted", or the platoon's home ship as the ship
// it is aboard.
enum class ScenarioWrite { Never, Always, StartX, StartY, NotActed, HomeShip };

// Whether a scenario change writes the field when it places.
constexpr bool Places(ScenarioWrite write) {
    return write != ScenarioWrite::Never && write != ScenarioWrite::Always;
}

struct SaveField {
    std::string_view Name;
    SaveTable Table;
    std::size_t Base;     // offset of record 0
    std::size_t Stride;   // record size; 0 for the header's one record
    int Count;            // number of records
    std::size_t InRecord; // offset of the field in its record
    std::size_t Width;    // 1 or 2 bytes for a number, kNameSize for a name
    bool Signed;          // a 16-bit number: signed; a byte: not
    bool Owned;           // a save writes it
    ScenarioWrite ByScenario;

    // A number's value in record i as an int, and its setter (which keeps
    // the low Width bytes). Null for a name.
    int (*Get)(const SaveData& data, int i);
    void (*Set)(SaveData& data, int i, int value);
    // A name in record i. Null for a number.
    const Name18& (*GetName)(const SaveData& data, int i);
    Name18& (*NameAt)(SaveData& data, int i);
    // Every record of the field from a save image into data, and back: what
    // ReadField and WriteField do.
    void (*ReadAll)(const SaveField& field, const std::uint8_t* image, SaveData& data);
    void (*WriteAll)(const SaveField& field, const SaveData& data, std::uint8_t* image);

    constexpr std::size_t At(int i) const {
        return Base + Stride * static_cast<std::size_t>(i) + InRecord;
    }
    constexpr bool IsName() const { return GetName != nullptr; }
};

// Every field, in file order of record 0 (platoon names come before fleet
// names: where the two tables share a record, the fleet's name is the one
// that a save leaves in the file).
std::span<const SaveField> SaveFields();

// The bytes of record i of a field.
constexpr ByteSpan FieldSpan(const SaveField& field, int i) {
    const auto begin = static_cast<qint64>(field.At(i));
    return {begin, begin + static_cast<qint64>(field.Width)};
}

// Reads every record of the field from a save image of at least
// kMinFileSize bytes into data.
void ReadField(const SaveField& field, const std::uint8_t* image, SaveData& data);

// Writes every record of the field from data into a save image; no other
// byte changes.
void WriteField(const SaveField& field, const SaveData& data, std::uint8_t* image);

// Reads record i of the field from a save image into data (a name its
// bytes); nothing else of data changes.
void ReadFieldRecord(const SaveField& field, int i, const std::uint8_t* image, SaveData& data);

// Gives to record i of the field the value it has in from.
void CopyField(const SaveField& field, int i, const SaveData& from, SaveData& to);

// The bytes of every record of the fields that which picks, sorted by
// offset, each span once (a shared record's field only once).
std::vector<ByteSpan> FieldSpans(const std::function<bool(const SaveField&)>& which);
