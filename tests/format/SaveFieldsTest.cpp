/*
 * Checks the table of save fields from two sides: against offsets, widths and members written out
 * by hand, and against rules that must hold across the whole table. The hand-written cases look a
 * field up by table and name, while the rule tests walk SaveFields() and so take in a newly added
 * field without being edited. Values are set through a field and then read from the struct member,
 * from the other fields or from the raw bytes, with a new SaveData for each case so that nothing
 * carries over.
 */
#include "format/SaveFields.h"
#include "format/SaveLayout.h"

#include <QString>
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <utility>
#include <vector>

using namespace SaveLayout;

namespace {

// The table is part of the key because names such as "Status", "Ap" and "Name" occur in more than
// one. A miss records a failure without stopping the test, and the first field is returned only so
// that the reference is valid; checks that follow a miss say nothing about the field asked for.
const SaveField& FieldNamed(SaveTable table, std::string_view name) {
    for (const SaveField& field : SaveFields()) {
        if (field.Table == table && field.Name == name) {
            return field;
        }
    }
    ADD_FAILURE() << "no field " << name;
    return SaveFields().front();
}

TEST(SaveFieldsTest, EachFieldIsItsTablesOwnAtTheFilesOffsets) {
    // Tables of one record size (MS and battleships: 16 bytes, platoons and
    // fleets: 52) could take each other's places, or members, and every
    // size, count and width would still agree. Offsets written out by hand
    // from the file's layout, and the member that must hold the field.
    struct Case {
        SaveTable Table;
        std::string_view Name;
        int Record;
        std::size_t Offset;
        std::size_t Width;
        bool Signed;
        // Reads the struct directly instead of through the field's own Get: a Set and Get that
        // agreed on the wrong member would otherwise pass.
        int (*Member)(const SaveData& s);
    };
    using C = const SaveData&;
    const Case cases[] = {
        {SaveTable::Ms, "UnitType", 7, 18385 + 16 * 7 + 4, 1, false,
         [](C s) -> int { return s.Ms.UnitType[7]; }},
        {SaveTable::Ms, "Ap", 7, 18385 + 16 * 7 + 6, 2, true,
         [](C s) -> int { return s.Ms.Ap[7]; }},
        {SaveTable::Battleship, "ShipType", 7, 21747 + 16 * 7 + 2, 1, false,
         [](C s) -> int { return s.Battleship.ShipType[7]; }},
        {SaveTable::Battleship, "Ap", 7, 21747 + 16 * 7 + 4, 2, true,
         [](C s) -> int { return s.Battleship.Ap[7]; }},
        {SaveTable::Platoon, "Status", 7, 9235 + 52 * 7 + 18, 2, true,
         [](C s) -> int { return s.Platoon.Status[7]; }},
        {SaveTable::Fleet, "Status", 7, 12355 + 52 * 7 + 18, 2, true,
         [](C s) -> int { return s.Fleet.Status[7]; }},
        {SaveTable::Platoon, "HomeShip", 7, 9235 + 52 * 7 + 11, 1, false,
         [](C s) -> int { return s.Platoon.HomeShip[7]; }},
        {SaveTable::Items, "ItemCounts", 3, 26819 + 2 * 3, 2, true,
         [](C s) -> int { return s.ItemCounts[3]; }},
        {SaveTable::Header, "Score", 0, 6, 2, true, [](C s) -> int { return s.Score; }},
    };
    for (const Case& c : cases) {
        const SaveField& field = FieldNamed(c.Table, c.Name);
        EXPECT_EQ(field.At(c.Record), c.Offset) << c.Name;
        EXPECT_EQ(field.Width, c.Width) << c.Name;
        EXPECT_EQ(field.Signed, c.Signed) << c.Name;
        SaveData data;
        // 99 fits one byte and is positive, so the same value serves every width and signedness in
        // the cases.
        field.Set(data, c.Record, 99);
        EXPECT_EQ(c.Member(data), 99) << c.Name << ": another member";
    }
    // Platoon record 63 and fleet record 3 are the same bytes: 9235 + 52 * 63 and 12355 + 52 * 3
    // are both 12511, and the name starts 20 bytes in. In SaveData the two views are still
    // separate members.
    for (const auto& [table, name, record] :
         {std::tuple{SaveTable::Platoon, "Name", 63}, std::tuple{SaveTable::Fleet, "Name", 3}}) {
        const SaveField& field = FieldNamed(table, name);
        EXPECT_EQ(field.Width, kNameSize);
        EXPECT_TRUE(field.Owned);
        SaveData data;
        field.NameAt(data, record).SetText(QStringLiteral("x"));
        const Name18& member =
            table == SaveTable::Platoon ? data.Platoon.Name[63] : data.Fleet.Name[3];
        EXPECT_EQ(member.Text(), QStringLiteral("x")) << name;
        EXPECT_EQ(field.At(record), 12355u + 52 * 3 + 20) << "both views of one record";
    }
}

TEST(SaveFieldsTest, LastRecordsSitAtTheirOffsets) {
    const std::vector<std::pair<std::pair<SaveTable, std::string_view>, std::size_t>> cases = {
        {{SaveTable::Header, "Score"}, 6},
        {{SaveTable::Platoon, "Name"}, 9235 + 52 * 69 + 20},
        {{SaveTable::Fleet, "Status"}, 12355 + 52 * 19 + 18},
        {{SaveTable::Ms, "Exp"}, 18385 + 16 * 209 + 8},
        {{SaveTable::Battleship, "ShipType"}, 21747 + 16 * 19 + 2},
        {{SaveTable::Items, "ItemCounts"}, 26827},
    };
    for (const auto& [which, offset] : cases) {
        const SaveField& field = FieldNamed(which.first, which.second);
        // The last record pins the count as well as the start and the record size: ItemCounts ends
        // at 26827 = 26819 + 2 * 4, so it must have five entries.
        EXPECT_EQ(field.At(field.Count - 1), offset) << which.second;
    }
}

TEST(SaveFieldsTest, OnlyThePlatoonAndFleetViewsOfTheSharedRecordsOverlap) {
    // Maps each byte of the file to the table and record of every field covering it, in the order
    // of SaveFields(). The checks on who[0] and who[1] therefore need the platoon fields to be
    // listed before the fleet fields.
    std::map<std::size_t, std::vector<std::pair<SaveTable, int>>> owners;
    for (const SaveField& field : SaveFields()) {
        for (int i = 0; i < field.Count; ++i) {
            for (std::size_t b = 0; b < field.Width; ++b) {
                owners[field.At(i) + b].push_back({field.Table, i});
            }
        }
    }
    for (const auto& [offset, who] : owners) {
        // Two fields of one table sharing a byte pass this limit but fail the table checks below.
        ASSERT_LE(who.size(), 2u) << offset;
        if (who.size() == 2) {
            EXPECT_EQ(who[0].first, SaveTable::Platoon) << offset;
            EXPECT_EQ(who[1].first, SaveTable::Fleet) << offset;
            EXPECT_EQ(who[0].second, kFirstSharedPlatoon + who[1].second) << offset;
        }
    }
    // The byte map compares tables and records, not fields, so a fleet Y lying over a platoon X
    // would pass it. These names must start at the same byte in both views.
    for (const std::string_view name : {"X", "Y", "Status", "Name"}) {
        const SaveField& platoon = FieldNamed(SaveTable::Platoon, name);
        const SaveField& fleet = FieldNamed(SaveTable::Fleet, name);
        for (int k = 0; k < kSharedRecordCount; ++k) {
            EXPECT_EQ(fleet.At(k), platoon.At(kFirstSharedPlatoon + k)) << name;
        }
    }
    // The fleet's ShipNo is the platoon's PlatoonNo and the unused byte after it.
    EXPECT_EQ(FieldNamed(SaveTable::Fleet, "ShipNo").At(0),
              FieldNamed(SaveTable::Platoon, "PlatoonNo").At(kFirstSharedPlatoon));
}

// Each field reaches a member of its own: setting one leaves every other
// field as it was.
TEST(SaveFieldsTest, EachFieldHasItsOwnMember) {
    for (const SaveField& field : SaveFields()) {
        SaveData data;
        const int last = field.Count - 1;
        if (field.IsName()) {
            field.NameAt(data, last).SetText(QStringLiteral("x"));
        } else {
            field.Set(data, last, 1);
        }
        for (const SaveField& other : SaveFields()) {
            for (int i = 0; i < other.Count; ++i) {
                // Skips just the one element that was set; the field's other records must still be
                // zero or empty. Comparing addresses needs SaveFields() to hand out the same
                // objects on each call.
                if (&other == &field && i == last) {
                    continue;
                }
                if (other.IsName()) {
                    EXPECT_TRUE(other.GetName(data, i).Text().isEmpty()) << field.Name;
                } else {
                    EXPECT_EQ(other.Get(data, i), 0) << field.Name << " " << other.Name;
                }
            }
        }
    }
}

// A number goes through its bytes and back unchanged, the sign included.
TEST(SaveFieldsTest, NumbersRoundTripThroughTheirBytes) {
    for (const SaveField& field : SaveFields()) {
        if (field.IsName()) {
            continue;
        }
        // Both values begin with the byte 0xFE, but they test opposite mistakes: a one-byte 254
        // would come back as -2 if it were sign-extended, and a two-byte -2 as 65534 if it were
        // not. Every two-byte number must therefore be signed to pass.
        const int value = field.Width == 1 ? 0xFE : -2;
        const int last = field.Count - 1;
        SaveData data;
        field.Set(data, last, value);
        // The extra byte gives a field that ends on the file's last byte a neighbour to check. The
        // filler 0x11 differs from both bytes expected below, so an unwritten byte shows up.
        std::vector<std::uint8_t> image(kMinFileSize + 1, 0x11);
        WriteField(field, data, image.data());
        const std::size_t at = field.At(last);
        // The low byte comes first: -2 is stored as FE FF.
        EXPECT_EQ(image[at], 0xFE) << field.Name;
        if (field.Width == 2) {
            EXPECT_EQ(image[at + 1], 0xFF) << field.Name;
        }
        EXPECT_EQ(image[at + field.Width], 0x11) << field.Name;
        // Starts from an empty SaveData, so the value can have come only from the image.
        SaveData back;
        ReadField(field, image.data(), back);
        EXPECT_EQ(field.Get(back, last), value) << field.Name;
    }
}

} // namespace
