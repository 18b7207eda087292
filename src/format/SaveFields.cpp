/*
 * Describes the save format as one compile-time table, kFields, whose entries hold each field's
 * place and width and the functions that move it between a file image and SaveData. Number and
 * Name build an entry from a SaveData member, so that its table, record count and value type
 * follow from the member. The functions at the end dispatch through an entry, for a whole column
 * or for one record. The build stops when a row does not fit its record, the file or the row
 * before it.
 */
#include "format/SaveFields.h"

#include "bytes/ByteOrder.h"
#include "format/SaveLayout.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <type_traits>
#include <utility>

using namespace SaveLayout;

namespace {

// Where a table's records sit.
struct TablePlace {
    // File offset of record 0.
    std::size_t Base;
    // Bytes from the start of one record to the start of the next.
    std::size_t Stride;
    int Count;
};

constexpr TablePlace PlaceOf(SaveTable table) {
    switch (table) {
    case SaveTable::Header:
        // With base 0 a header field's InRecord is its file offset; with one record, no stride is
        // needed.
        return {0, 0, 1};
    case SaveTable::Platoon:
        return {kPlatoonOffset, kPlatoonRecordSize, kPlatoonCount};
    case SaveTable::Fleet:
        return {kFleetOffset, kFleetRecordSize, kFleetCount};
    case SaveTable::Ms:
        return {kMsOffset, kMsRecordSize, kMsCount};
    case SaveTable::Battleship:
        return {kBattleshipOffset, kBattleshipRecordSize, kBattleshipCount};
    case SaveTable::Items:
        // A record here is a single 16-bit count, hence the stride of 2.
        return {kItemCountsOffset, 2, kItemCountCount};
    }
    // A table without a case gets no records, which the count check in Placed refuses at build
    // time.
    return {};
}

// The table of SaveData's own tables, by their types.
template <typename Table> constexpr SaveTable kTableOf = SaveTable::Header; // no such table
// A new table type needs its own line here, or it falls back to Header and InTable stops the
// build.
template <> constexpr SaveTable kTableOf<PlatoonTable> = SaveTable::Platoon;
template <> constexpr SaveTable kTableOf<FleetTable> = SaveTable::Fleet;
template <> constexpr SaveTable kTableOf<MsTable> = SaveTable::Ms;
template <> constexpr SaveTable kTableOf<BattleshipTable> = SaveTable::Battleship;

// The member of SaveData that holds a field, and so the table of the field:
// record i of a member array of one of SaveData's tables, of one of
// SaveData's own arrays (the item counts), or one of SaveData's own values
// (the header).
template <auto Table, auto Member> struct InTable {
    // Data is deduced as SaveData or const SaveData, so this one accessor serves both reading and
    // writing, and the reference it returns keeps the constness.
    template <typename Data> static auto& Ref(Data& s, int i) {
        return ((s.*Table).*Member)[static_cast<std::size_t>(i)];
    }
    static constexpr std::size_t Size =
        std::tuple_size_v<std::remove_cvref_t<decltype(std::declval<SaveData>().*Table.*Member)>>;
    static constexpr SaveTable Of =
        kTableOf<std::remove_cvref_t<decltype(std::declval<SaveData>().*Table)>>;
    static_assert(Of != SaveTable::Header, "a member of one of SaveData's tables");
};

template <auto Member> struct InArray {
    template <typename Data> static auto& Ref(Data& s, int i) {
        return (s.*Member)[static_cast<std::size_t>(i)];
    }
    static constexpr std::size_t Size =
        std::tuple_size_v<std::remove_cvref_t<decltype(std::declval<SaveData>().*Member)>>;
    // Any array held directly in SaveData is placed as item counts, so a second such array would
    // need a wrapper of its own.
    static constexpr SaveTable Of = SaveTable::Items;
};

template <auto Member> struct InHeader {
    // The index is ignored, as the header is a single record.
    template <typename Data> static auto& Ref(Data& s, int) { return s.*Member; }
    static constexpr std::size_t Size = 1;
    static constexpr SaveTable Of = SaveTable::Header;
};

// A field held by Member, where the member's table has its records. A member
// that does not hold one value per record stops the build.
template <typename Member> constexpr SaveField Placed(std::string_view name, std::size_t inRecord) {
    constexpr TablePlace place = PlaceOf(Member::Of);
    static_assert(static_cast<std::size_t>(place.Count) == Member::Size,
                  "the member does not hold one value per record");
    // What is not assigned here keeps its default. Number and Name then fill in different
    // functions, which is why callers ask IsName() before they choose between Get and GetName.
    SaveField field{};
    field.Name = name;
    field.Table = Member::Of;
    field.Base = place.Base;
    field.Stride = place.Stride;
    field.Count = place.Count;
    field.InRecord = inRecord;
    return field;
}

// Calls visit(i, p) for every record i of the field, p its first byte in
// image. Where the records sit is the member's table's, known to the
// compiler.
template <typename Member, typename Byte, typename Visit>
void EachRecord(const SaveField& field, Byte* image, const Visit& visit) {
    constexpr TablePlace place = PlaceOf(Member::Of);
    // Record i lies at Base + i * Stride + InRecord: item count 3 is found 6 bytes after
    // kItemCountsOffset.
    Byte* p = image + place.Base + field.InRecord;
    for (int i = 0; i < place.Count; ++i, p += place.Stride) {
        visit(i, p);
    }
}

template <typename Member>
using ValueOf = std::remove_cvref_t<decltype(Member::Ref(std::declval<SaveData&>(), 0))>;

// A number field: its width and sign are those of its member.
template <typename Member>
constexpr SaveField Number(std::string_view name, std::size_t inRecord, bool owned,
                           ScenarioWrite byScenario = ScenarioWrite::Never) {
    using Value = ValueOf<Member>;
    // ReadAll and WriteAll below choose their byte routine by sign alone, so a type of another
    // width would be moved with the wrong number of bytes.
    static_assert(std::is_same_v<Value, std::uint8_t> || std::is_same_v<Value, std::int16_t>,
                  "a save holds bytes and signed 16-bit numbers");
    SaveField field = Placed<Member>(name, inRecord);
    field.Width = sizeof(Value);
    field.Signed = std::is_signed_v<Value>;
    field.Owned = owned;
    field.ByScenario = byScenario;
    // The member is a template argument, so the functions capture nothing and can sit in a
    // constexpr table.
    field.Get = [](const SaveData& s, int i) { return static_cast<int>(Member::Ref(s, i)); };
    field.Set = [](SaveData& s, int i, int value) {
        // The cast keeps only the low bits: 300 set in a byte member becomes 44. A range check has
        // to come before this call.
        Member::Ref(s, i) = static_cast<Value>(value);
    };
    field.ReadAll = [](const SaveField& f, const std::uint8_t* image, SaveData& s) {
        EachRecord<Member>(f, image, [&s](int i, const std::uint8_t* p) {
            if constexpr (std::is_signed_v<Value>) {
                Member::Ref(s, i) = ReadS16Le(p);
            } else {
                Member::Ref(s, i) = ReadU8(p);
            }
        });
    };
    field.WriteAll = [](const SaveField& f, const SaveData& s, std::uint8_t* image) {
        EachRecord<Member>(f, image, [&s](int i, std::uint8_t* p) {
            if constexpr (std::is_signed_v<Value>) {
                WriteS16Le(p, Member::Ref(s, i));
            } else {
                WriteU8(p, Member::Ref(s, i));
            }
        });
    };
    return field;
}

// A name field: a save writes every name.
template <typename Member> constexpr SaveField Name(std::string_view name, std::size_t inRecord) {
    static_assert(std::is_same_v<ValueOf<Member>, Name18>);
    SaveField field = Placed<Member>(name, inRecord);
    field.Width = kNameSize;
    field.Owned = true;
    field.GetName = [](const SaveData& s, int i) -> const Name18& { return Member::Ref(s, i); };
    field.NameAt = [](SaveData& s, int i) -> Name18& { return Member::Ref(s, i); };
    field.ReadAll = [](const SaveField& f, const std::uint8_t* image, SaveData& s) {
        // Only the bytes are taken here; a name is decoded when its Text() is first asked for.
        EachRecord<Member>(f, image,
                           [&s](int i, const std::uint8_t* p) { Member::Ref(s, i).Read(p); });
    };
    field.WriteAll = [](const SaveField& f, const SaveData& s, std::uint8_t* image) {
        EachRecord<Member>(f, image, [&s](int i, std::uint8_t* p) {
            // Bytes() returns the stored bytes unless a text was set that they do not decode to,
            // so an untouched name goes out exactly as it came in.
            const auto bytes = Member::Ref(s, i).Bytes();
            std::copy(bytes.begin(), bytes.end(), p);
        });
    };
    return field;
}

// Values for Number's owned argument. It is only recorded in the entry: reading, writing and
// comparing a field here do not consult it, so the choice of fields to write is the caller's.
constexpr bool kSave = true;
constexpr bool kNoSave = false;
constexpr ScenarioWrite kAlways = ScenarioWrite::Always;
constexpr ScenarioWrite kStartX = ScenarioWrite::StartX;
constexpr ScenarioWrite kStartY = ScenarioWrite::StartY;

using S = SaveData;

// Rows of one table stay together and in rising InRecord order. The check below compares only
// neighbouring rows, and a comparison lists a record's differences in this order.
constexpr std::array kFields = {
    Number<InHeader<&S::ScenarioCode>>("ScenarioCode", kScenarioCode, kNoSave, kAlways),
    Number<InHeader<&S::TurnsElapsed>>("TurnsElapsed", kTurnsElapsed, kNoSave, kAlways),
    Number<InHeader<&S::Year>>("Year", kYear, kNoSave),
    Number<InHeader<&S::Month>>("Month", kMonth, kNoSave),
    Number<InHeader<&S::Day>>("Day", kDay, kNoSave),
    Number<InHeader<&S::Score>>("Score", kScore, kNoSave),

    Number<InTable<&S::Platoon, &PlatoonTable::PlatoonNo>>("PlatoonNo", kPlatoonPlatoonNo, kNoSave),
    Number<InTable<&S::Platoon, &PlatoonTable::X>>("X", kPlatoonX, kNoSave, kStartX),
    Number<InTable<&S::Platoon, &PlatoonTable::Y>>("Y", kPlatoonY, kNoSave, kStartY),
    Number<InTable<&S::Platoon, &PlatoonTable::BoardedShip>>("BoardedShip", kPlatoonBoardedShip,
                                                             kNoSave, ScenarioWrite::HomeShip),
    Number<InTable<&S::Platoon, &PlatoonTable::HomeShip>>("HomeShip", kPlatoonHomeShip, kNoSave),
    Number<InTable<&S::Platoon, &PlatoonTable::Ms1>>("Ms1", kPlatoonMs1, kNoSave),
    Number<InTable<&S::Platoon, &PlatoonTable::Ms2>>("Ms2", kPlatoonMs2, kNoSave),
    Number<InTable<&S::Platoon, &PlatoonTable::Ms3>>("Ms3", kPlatoonMs3, kNoSave),
    Number<InTable<&S::Platoon, &PlatoonTable::Status>>("Status", kPlatoonStatus, kNoSave),
    Name<InTable<&S::Platoon, &PlatoonTable::Name>>("Name", kPlatoonName),

    Number<InTable<&S::Fleet, &FleetTable::ShipNo>>("ShipNo", kFleetShipNo, kNoSave),
    Number<InTable<&S::Fleet, &FleetTable::X>>("X", kFleetX, kNoSave, kStartX),
    Number<InTable<&S::Fleet, &FleetTable::Y>>("Y", kFleetY, kNoSave, kStartY),
    Number<InTable<&S::Fleet, &FleetTable::Platoon1>>("Platoon1", kFleetPlatoon1, kNoSave),
    Number<InTable<&S::Fleet, &FleetTable::Platoon2>>("Platoon2", kFleetPlatoon2, kNoSave),
    Number<InTable<&S::Fleet, &FleetTable::Platoon3>>("Platoon3", kFleetPlatoon3, kNoSave),
    Number<InTable<&S::Fleet, &FleetTable::Status>>("Status", kFleetStatus, kNoSave,
                                                    ScenarioWrite::NotActed),
    Name<InTable<&S::Fleet, &FleetTable::Name>>("Name", kFleetName),

    Number<InTable<&S::Ms, &MsTable::PlatoonNo>>("PlatoonNo", kMsPlatoonNo, kSave),
    Number<InTable<&S::Ms, &MsTable::RegNo>>("RegNo", kMsRegNo, kSave),
    Number<InTable<&S::Ms, &MsTable::UnitType>>("UnitType", kMsUnitType, kSave),
    Number<InTable<&S::Ms, &MsTable::Ap>>("Ap", kMsAp, kSave),
    Number<InTable<&S::Ms, &MsTable::Exp>>("Exp", kMsExp, kSave),

    Number<InTable<&S::Battleship, &BattleshipTable::RegNo>>("RegNo", kBattleshipRegNo, kSave),
    Number<InTable<&S::Battleship, &BattleshipTable::ShipType>>("ShipType", kBattleshipShipType,
                                                                kSave),
    Number<InTable<&S::Battleship, &BattleshipTable::Ap>>("Ap", kBattleshipAp, kSave),
    Number<InTable<&S::Battleship, &BattleshipTable::Exp>>("Exp", kBattleshipExp, kSave),

    Number<InArray<&S::ItemCounts>>("ItemCounts", 0, kSave),
};

// Every field lies inside its record and inside the save layout, and the
// fields of one table follow each other without overlapping.
constexpr bool FieldsFitTheirRecords() {
    for (std::size_t n = 0; n < kFields.size(); ++n) {
        const SaveField& f = kFields[n];
        // Stride 0 is the header, which has no record end to stay within; the file bound below
        // still holds for it.
        const bool inRecord = f.Stride == 0 || f.InRecord + f.Width <= f.Stride;
        // The last record reaches furthest into the file, so it answers for the ones before it.
        const bool inFile = f.At(f.Count - 1) + f.Width <= kMinFileSize;
        // Fields may touch but not overlap: after a field that ends at 2, the next may start at 2
        // but not at 1. Different tables are not held against each other, because the late
        // platoons and the fleets share bytes.
        const bool afterPrevious = n == 0 || kFields[n - 1].Table != f.Table ||
                                   kFields[n - 1].InRecord + kFields[n - 1].Width <= f.InRecord;
        if (!inRecord || !inFile || !afterPrevious) {
            return false;
        }
    }
    return true;
}
static_assert(FieldsFitTheirRecords());

} // namespace

// The table is static, so pointers to its entries, such as FieldDifference::Field, stay valid for
// the whole run.
std::span<const SaveField> SaveFields() {
    return kFields;
}

// Fills the field in all its records. No length is passed, so image must hold at least
// kMinFileSize bytes, the bound that the table was checked against.
void ReadField(const SaveField& field, const std::uint8_t* image, SaveData& data) {
    field.ReadAll(field, image, data);
}

// Touches only this field's bytes, so image must already hold whatever should remain between the
// fields. Where a platoon and a fleet share bytes, the one written last decides them.
void WriteField(const SaveField& field, const SaveData& data, std::uint8_t* image) {
    field.WriteAll(field, data, image);
}

// Reads one record where ReadField reads them all. The index is not checked and must be from 0 to
// Count - 1.
void ReadFieldRecord(const SaveField& field, int i, const std::uint8_t* image, SaveData& data) {
    const std::uint8_t* p = image + field.At(i);
    if (field.IsName()) {
        field.NameAt(data, i).Read(p);
    } else {
        // Signed fields are exactly the 16-bit ones, so the sign also settles the width: bytes FF
        // FF give -1, while a single byte FF gives 255.
        field.Set(data, i, field.Signed ? ReadS16Le(p) : ReadU8(p));
    }
}

void CopyField(const SaveField& field, int i, const SaveData& from, SaveData& to) {
    if (field.IsName()) {
        // The whole Name18 is copied, stored bytes as well as any text set since, so both sides
        // would write the same 18 bytes.
        field.NameAt(to, i) = field.GetName(from, i);
    } else {
        // Both sides use the same member type, so the way through int loses nothing.
        field.Set(to, i, field.Get(from, i));
    }
}

std::vector<ByteSpan> FieldSpans(const std::function<bool(const SaveField&)>& which) {
    std::vector<ByteSpan> spans;
    for (const SaveField& field : kFields) {
        // A refused field ends its loop at record 0. An accepted one is asked about again before
        // each further record, so which must answer the same for a field every time.
        for (int i = 0; i < field.Count && which(field); ++i) {
            spans.push_back(FieldSpan(field, i));
        }
    }
    // Ordering by end as well as by begin puts equal spans side by side, which std::unique needs
    // to find them.
    std::sort(spans.begin(), spans.end(), [](const ByteSpan& a, const ByteSpan& b) {
        return a.Begin < b.Begin || (a.Begin == b.Begin && a.End < b.End);
    });
    // Fields of two tables that cover the same bytes leave one span. Only exact repeats go: 10 to
    // 12 twice and 10 to 13 once leave two spans, which still overlap.
    spans.erase(std::unique(spans.begin(), spans.end(),
                            [](const ByteSpan& a, const ByteSpan& b) {
                                return a.Begin == b.Begin && a.End == b.End;
                            }),
                spans.end());
    return spans;
}
