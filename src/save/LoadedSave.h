// LoadedSave: the one in-memory copy of the open save file, shared by every
// screen, and the two operations that fill it from the file and write its
// editable part back.
#pragma once

#include "save/BinaryFile.h"
#include "save/SaveLayout.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A name field: a text of exactly 18 characters, and the 18 bytes it was read
// from. A name that is not changed is written back as those bytes, so that
// bytes that do not decode cleanly, or that decode to a character whose
// encoding is another byte pair, survive a save untouched.
struct Name18 {
    QString Text;
    std::array<std::uint8_t, SaveLayout::kNameSize> Stored{};

    // The 18 bytes that a save writes for this name.
    std::array<std::uint8_t, SaveLayout::kNameSize> Bytes() const;
    // Whether the stored bytes decode without a replaced byte.
    bool DecodesCleanly() const;

    static Name18 FromBytes(const std::uint8_t* bytes);
    // Takes the name of the 18 bytes, as FromBytes, in the text's own buffer
    // where it has one.
    void Read(const std::uint8_t* bytes);

    // Equal in the text and in the stored bytes.
    bool operator==(const Name18&) const = default;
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

    // Whether the file was backed up since it was loaded.
    bool BackupMade = false;

    // The file as the editor last knew it: the bytes of the save layout and
    // the file's length when it was loaded, each field brought up to date
    // when the editor writes it. A save writes a field only where LoadedSave
    // differs from these bytes; a file that no longer holds them in a field
    // the write owns, in the header, or in its length, has changed since.
    QByteArray Known;
    qint64 KnownLength = 0;

    // What the last load has to tell the user before the main menu shows
    // (a write that had been cut off and was undone); empty when nothing.
    QString LoadNotice;

    // Equal in every member.
    bool operator==(const SaveData&) const = default;
};

extern SaveData LoadedSave;

// What a load does with the rollback record of a write into the file that
// was cut off: the editor recovers the file (see RollbackRecord.h); a tool
// that never writes leaves file and record as they are.
enum class PendingRecord { Recover, Leave };

// Fills LoadedSave from the file named by SavePath, with one read of the file,
// after recovering from a write that was cut off (LoadNotice then says what
// was done). Every member but SavePath and RecordCursor takes a new value.
// Raises SaveFileError (LoadedSave unchanged) when the file cannot be read or
// is shorter than the save layout.
void ReadSave(PendingRecord pending = PendingRecord::Recover);

// Asked, before a write, whether to go ahead although the file changed since
// the editor last knew it (the game may have saved meanwhile); true writes
// the changed fields only, false writes nothing. Without one the write goes
// ahead.
using ConfirmChangedFile = std::function<bool()>;

// Writes the fields of LoadedSave that the user changed (item counts,
// battleship and MS fields, names: those that differ from Known) into the
// file named by SavePath, in place; a field not changed keeps what the file
// holds now, and LoadedSave takes that value. Nothing to write: nothing is
// asked or written. When the file changed since the
// load, confirm decides first. Before the first write since the file was
// loaded it backs the file up; the result is the message to show when that
// backup could not be made (the save itself went ahead). Raises
// SaveFileError when it cannot save; the file is then as it was before, as
// far as the file system lets it be put back.
std::optional<QString> WriteSave(const ConfirmChangedFile& confirm = {});

// Whether LoadedSave holds edits that the file has not: a field a save
// writes differs from what the editor last knew of the file. Never when
// nothing is loaded.
bool HasUnsavedEdits();

// Whether the file, read as layout (the save layout's bytes) of a file of
// length bytes, changed since the editor last knew it: in its header, its
// length, or a byte of the spans a write owns. Never when nothing is known.
bool ChangedSinceKnown(const QByteArray& layout, qint64 length, const std::vector<ByteSpan>& owned);

// Takes the spans of layout, the file's layout as just written, its header
// and its length into Known.
void KnowWritten(const QByteArray& layout, qint64 length, const std::vector<ByteSpan>& spans);

// The bytes that a save may write (the owned fields of SaveFields.h), one
// span per field in file order: item counts, battleship and MS fields,
// platoon and fleet names.
const std::vector<ByteSpan>& EditableFieldSpans();

// Parses the fields of a save image of at least kMinFileSize bytes into data:
// the members that hold the file's fields, names decoded in their texts' own
// buffers where they have them. SavePath, RecordCursor, BackupMade and what
// the load knew (Known, KnownLength, LoadNotice) stay as they are.
void ParseSaveImage(const std::uint8_t* image, SaveData& data);

// Puts the fields that a save writes into a save image of at least
// kMinFileSize bytes: item counts, battleship and MS fields, platoon names,
// then fleet names. No other byte changes.
void PutEditableFields(const SaveData& data, std::uint8_t* image);

// Renames platoon (or fleet) entry index: the text is fitted to 18
// characters. Platoon entries 60..69 and fleet entries 0..9 are one record in
// the file, so both views take the new name. A text with characters that
// code page 932 cannot encode changes nothing; the result lists every one of
// them (ShiftJis::Unencodable), and is empty when the name was taken.
std::vector<char32_t> RenamePlatoon(int index, const QString& text);
std::vector<char32_t> RenameFleet(int index, const QString& text);
