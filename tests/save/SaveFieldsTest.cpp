/*
 * Checks the table of save fields returned by SaveFields() against the layout constants and
 * against offsets worked out by hand. Most tests walk the whole table, so a new field is covered
 * as soon as it is listed; a few look up single fields by table and name. The early tests look
 * only at the descriptors: stride, count, width, sign and byte offsets. The last two go through
 * SaveData, first to show that fields do not share members, then to carry numbers into a byte
 * image and back.
 */
#include "save/SaveFields.h"
#include "save/SaveLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using namespace SaveLayout;

namespace {

// Needs the table as well as the name, since names such as "Status" occur in both Platoon and
// Fleet. A miss records a non-fatal failure and returns the first field, so the caller still has a
// valid reference and the test runs on, already marked as failed.
const SaveField& FieldNamed(SaveTable table, std::string_view name) {
    for (const SaveField& field : SaveFields()) {
        if (field.Table == table && field.Name == name) {
            return field;
        }
    }
    ADD_FAILURE() << "no field " << name;
    return SaveFields().front();
}

struct Place {
    SaveTable Table;
    // Compared with the field's Stride, the distance between records. It is 0 for the header,
    // which has a single record and nothing to step to.
    std::size_t RecordSize;
    int Count;
};

TEST(SaveFieldsTest, RecordsHaveTheLayoutsSizesAndCounts) {
    const std::vector<Place> places = {
        {SaveTable::Header, 0, 1},
        {SaveTable::Platoon, kPlatoonRecordSize, kPlatoonCount},
        {SaveTable::Fleet, kFleetRecordSize, kFleetCount},
        {SaveTable::Ms, kMsRecordSize, kMsCount},
        {SaveTable::Battleship, kBattleshipRecordSize, kBattleshipCount},
        {SaveTable::Items, 2, kItemCountCount}};
    for (const Place& place : places) {
        int fields = 0;
        for (const SaveField& field : SaveFields()) {
            if (field.Table == place.Table) {
                ++fields;
                EXPECT_EQ(field.Stride, place.RecordSize) << field.Name;
                EXPECT_EQ(field.Count, place.Count) << field.Name;
            }
        }
        // Without this, a table with no fields at all would pass, because the expectations above
        // would never run.
        EXPECT_GT(fields, 0);
    }
}

// Hand-computed offsets of the last record of each table.
TEST(SaveFieldsTest, LastRecordsSitAtTheirOffsets) {
    // Each sum is table start + record size * last index + offset inside the record. For the
    // platoon Name that is 9235 + 52 * 69 + 20 = 12843.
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
        EXPECT_EQ(field.At(field.Count - 1), offset) << which.second;
    }
}

TEST(SaveFieldsTest, WidthsAndSignsAreTheFilesTypes) {
    for (const SaveField& field : SaveFields()) {
        if (field.IsName()) {
            EXPECT_EQ(field.Width, kNameSize) << field.Name;
            EXPECT_TRUE(field.Owned) << field.Name;
        } else {
            // Numbers are either one unsigned byte or two signed bytes; the round trip test picks
            // its values by this rule.
            EXPECT_TRUE(field.Width == 1 || field.Width == 2) << field.Name;
            EXPECT_EQ(field.Signed, field.Width == 2) << field.Name;
        }
    }
}

// No two fields cover the same byte, but for the ten records that are both
// platoon 60 + k and fleet k: there the shared fields are the same bytes.
TEST(SaveFieldsTest, OnlyThePlatoonAndFleetViewsOfTheSharedRecordsOverlap) {
    std::map<std::size_t, std::vector<std::pair<SaveTable, int>>> owners;
    for (const SaveField& field : SaveFields()) {
        for (int i = 0; i < field.Count; ++i) {
            for (std::size_t b = 0; b < field.Width; ++b) {
                // Owners are pushed in the order of SaveFields(), so the checks below also need
                // platoon fields to be listed before fleet fields.
                owners[field.At(i) + b].push_back({field.Table, i});
            }
        }
    }
    for (const auto& [offset, who] : owners) {
        ASSERT_LE(who.size(), 2u) << offset;
        if (who.size() == 2) {
            EXPECT_EQ(who[0].first, SaveTable::Platoon) << offset;
            EXPECT_EQ(who[1].first, SaveTable::Fleet) << offset;
            // For example, the Status of fleet 0 is at 12355 + 18 = 12373, and that of platoon 60
            // at 9235 + 52 * 60 + 18 = 12373.
            EXPECT_EQ(who[0].second, kFirstSharedPlatoon + who[1].second) << offset;
        }
    }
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
        // A fresh object for each field, which must start with zero numbers and empty names for
        // the checks below to hold.
        SaveData data;
        const int last = field.Count - 1;
        if (field.IsName()) {
            field.NameAt(data, last).Text = QStringLiteral("x");
        } else {
            field.Set(data, last, 1);
        }
        for (const SaveField& other : SaveFields()) {
            for (int i = 0; i < other.Count; ++i) {
                // Skips just the one record that was set, so the other records of the same field
                // are checked too. Comparing addresses works only while SaveFields() hands out the
                // same objects on every call.
                if (&other == &field && i == last) {
                    continue;
                }
                if (other.IsName()) {
                    EXPECT_TRUE(other.GetName(data, i).Text.isEmpty()) << field.Name;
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
        // Both values have the top bit set, so a wrong sign shows: 0xFE must come back as 254, not
        // -2, while -2 is stored as FE FF, low byte first.
        const int value = field.Width == 1 ? 0xFE : -2;
        const int last = field.Count - 1;
        SaveData data;
        field.Set(data, last, value);
        // The 0x11 filler reveals a write that runs past the field's width. The extra byte keeps
        // that check inside the buffer even for a field that ends at kMinFileSize.
        std::vector<std::uint8_t> image(kMinFileSize + 1, 0x11);
        WriteField(field, data, image.data());
        const std::size_t at = field.At(last);
        EXPECT_EQ(image[at], 0xFE) << field.Name;
        if (field.Width == 2) {
            EXPECT_EQ(image[at + 1], 0xFF) << field.Name;
        }
        EXPECT_EQ(image[at + field.Width], 0x11) << field.Name;
        // Reading into a new object means the value can only have come from the image.
        SaveData back;
        ReadField(field, image.data(), back);
        EXPECT_EQ(field.Get(back, last), value) << field.Name;
    }
}

} // namespace
