/*
 * Checks the unit type catalogue against an independent description of its codes. A stored code is
 * one byte, and a table of runs says which position each code reads as; codes in no run must give
 * a null entry. Several codes can read as one position, so the tests go both ways: from every byte
 * to its entry, and from every position to the one code it stores. Lookups by code, position and
 * name must return the same entry object, which is why addresses are compared and not just
 * contents.
 */
#include "catalogues/UnitTypeCatalogue.h"

#include <gtest/gtest.h>

namespace {

// The stored codes as the game assigns them: a run of codes from First to
// Last is read as the positions from FirstPosition on.
struct ExpectedRun {
    int First;
    int Last;
    int FirstPosition;
};

// Where a run starts at the position the run before it ended on, two codes share an entry: 6 and 7
// both read as position 6. Codes between runs, such as 52 to 62 and 89, and those above 90 have
// none.
constexpr ExpectedRun kExpectedRuns[] = {
    {0, 6, 0},    {7, 7, 6},    {8, 10, 7},   {11, 11, 9},  {12, 13, 10}, {14, 14, 11},
    {15, 51, 12}, {63, 80, 49}, {81, 81, 66}, {82, 88, 67}, {90, 90, 74},
};

int ExpectedPosition(int code) {
    for (const ExpectedRun& run : kExpectedRuns) {
        if (code >= run.First && code <= run.Last) {
            // Code 80 lies in the run from 63, so its position is 49 + (80 - 63) = 66, the same as
            // code 81's.
            return run.FirstPosition + (code - run.First);
        }
    }
    return -1;
}

} // namespace

TEST(UnitTypeCatalogue, EveryCodeReadsAsItsPositionOrAsNone) {
    int codesWithEntry = 0;
    for (int code = 0; code <= 255; ++code) {
        const UnitTypeEntry* entry = UnitTypeByCode(static_cast<std::uint8_t>(code));
        const int expected = ExpectedPosition(code);
        if (expected < 0) {
            EXPECT_EQ(entry, nullptr) << "code " << code;
            continue;
        }
        ++codesWithEntry;
        ASSERT_NE(entry, nullptr) << "code " << code;
        EXPECT_EQ(entry->Position, expected) << "code " << code;
        EXPECT_EQ(entry, &UnitTypeAt(expected)) << "code " << code;
        EXPECT_TRUE(entry->Code == code || entry->AliasCode == code) << "code " << code;
    }
    // The lengths of the runs add up to 79: 75 positions, 0 to 74, and 4 codes that repeat a
    // position.
    EXPECT_EQ(codesWithEntry, 79);
}

TEST(UnitTypeCatalogue, EachPositionStoresTheLowestCodeReadAsIt) {
    for (int position = 0; position < kUnitTypeCount; ++position) {
        int lowest = -1;
        // Counting up and stopping at the first match gives the lowest code: position 9 is reached
        // by 10 before 11, so 10 is stored.
        for (int code = 0; code <= 255 && lowest < 0; ++code) {
            if (ExpectedPosition(code) == position) {
                lowest = code;
            }
        }
        const UnitTypeEntry& entry = UnitTypeAt(position);
        EXPECT_EQ(entry.Position, position);
        EXPECT_EQ(entry.Code, lowest) << "position " << position;
    }
    EXPECT_EQ(UnitTypeAt(74).Code, 90);
    EXPECT_EQ(UnitTypeAt(73).Code, 88);
}

TEST(UnitTypeCatalogue, AliasCodesAreReadButWrittenAsTheLowerCode) {
    struct Case {
        std::uint8_t Alias;
        int Position;
        std::uint8_t Written;
    };
    const Case cases[] = {{7, 6, 6}, {11, 9, 10}, {14, 11, 13}, {81, 66, 80}};
    int entriesWithAlias = 0;
    for (int position = 0; position < kUnitTypeCount; ++position) {
        entriesWithAlias += UnitTypeAt(position).AliasCode.has_value();
    }
    EXPECT_EQ(entriesWithAlias, 4);
    for (const Case& c : cases) {
        const UnitTypeEntry* entry = UnitTypeByCode(c.Alias);
        ASSERT_NE(entry, nullptr) << int(c.Alias);
        EXPECT_EQ(entry->Position, c.Position);
        EXPECT_EQ(entry->Code, c.Written);
        // AliasCode is optional; an entry without one compares unequal to the number, so this also
        // checks that it is set.
        EXPECT_EQ(entry->AliasCode, c.Alias);
        EXPECT_EQ(UnitTypeByCode(c.Written), entry);
    }
}

TEST(UnitTypeCatalogue, CodesAroundTheGapsAndTheEmptySlot) {
    struct Case {
        std::uint8_t Code;
        int Position; // -1: none
    };
    // Each gap is tested at both edges with the codes next to it, where a run that is one too long
    // or too short would show.
    const Case cases[] = {{51, 48}, {52, -1}, {62, -1}, {63, 49},  {88, 73},
                          {89, -1}, {90, 74}, {91, -1}, {254, -1}, {255, -1}};
    for (const Case& c : cases) {
        const UnitTypeEntry* entry = UnitTypeByCode(c.Code);
        if (c.Position < 0) {
            EXPECT_EQ(entry, nullptr) << int(c.Code);
        } else {
            ASSERT_NE(entry, nullptr) << int(c.Code);
            EXPECT_EQ(entry->Position, c.Position) << int(c.Code);
        }
    }
}

TEST(UnitTypeCatalogue, NamesMatchOnlyWhole) {
    for (int position = 0; position < kUnitTypeCount; ++position) {
        const QString name = UnitTypeAt(position).Name.toString();
        EXPECT_EQ(UnitTypeByName(name), &UnitTypeAt(position)) << position;
    }
    const QString name = UnitTypeAt(10).Name.toString();
    const QString texts[] = {
        QString(),
        QStringLiteral("存在しない機体"),
        QStringLiteral(" ") + name,
        name + QStringLiteral(" "),
        name + QStringLiteral("\u3000"),
        name.left(name.size() - 1),
    };
    for (const QString& text : texts) {
        EXPECT_EQ(UnitTypeByName(text), nullptr) << text.toStdString();
    }
}
