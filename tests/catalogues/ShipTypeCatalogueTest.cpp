/*
 * Pins down the lookups between stored numbers and the Japanese words shown for them. A ship
 * type's code is its index in the name list, so the first test walks every index and asks for the
 * name by code and the code by name, which must agree. Fleet and platoon status words are read
 * from tables of cases, each a stored value and the text or absence expected for it. A platoon's
 * word depends on two inputs, the elapsed turns and the status, while a fleet's depends on the
 * status alone.
 */
#include "catalogues/ShipTypeCatalogue.h"
#include "catalogues/StatusWords.h"

#include <gtest/gtest.h>

TEST(ShipTypeCatalogue, CodesAreListPositions) {
    const QStringList names = ShipTypeNames();
    ASSERT_EQ(names.size(), kShipTypeCount);
    for (int code = 0; code < kShipTypeCount; ++code) {
        const auto name = ShipTypeByCode(static_cast<std::uint8_t>(code));
        ASSERT_TRUE(name.has_value()) << code;
        EXPECT_EQ(name->toString(), names[code]);
        EXPECT_EQ(ShipTypeByName(names[code]), code);
    }
    EXPECT_EQ(ShipTypeByCode(11)->toString(), names[11]);
    // 12 is the first code past the list, 11 the last one with a name. 254 and 255 are the top of
    // the byte's range.
    for (const std::uint8_t code : {12, 13, 254, 255}) {
        EXPECT_EQ(ShipTypeByCode(code), std::nullopt) << int(code);
    }
}

TEST(ShipTypeCatalogue, NamesMatchOnlyWhole) {
    const QString name = ShipTypeNames()[3];
    const QString texts[] = {QString(), name + QStringLiteral(" "), QStringLiteral(" ") + name,
                             name.left(name.size() - 1), QStringLiteral("戦艦")};
    for (const QString& text : texts) {
        EXPECT_EQ(ShipTypeByName(text), std::nullopt) << text.toStdString();
    }
}

TEST(StatusWords, FleetStatusHasThreeWords) {
    struct Case {
        std::int16_t Status;
        std::optional<QString> Word;
    };
    const Case cases[] = {
        {17, QStringLiteral("未行動")},
        {257, QStringLiteral("基地内")},
        {4117, QStringLiteral("行動終了")},
        {16, std::nullopt},
        {0, std::nullopt},
        {-1, std::nullopt},
        {256, std::nullopt},
        {4116, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto word = FleetStatusWord(c.Status);
        EXPECT_EQ(word.has_value(), c.Word.has_value()) << c.Status;
        // EXPECT_EQ does not stop the test, so both sides are checked again before either is
        // dereferenced.
        if (word && c.Word) {
            EXPECT_EQ(word->toString(), *c.Word) << c.Status;
        }
    }
}

TEST(StatusWords, PlatoonStatusDependsOnTheTurnFirst) {
    struct Case {
        std::uint8_t TurnsElapsed;
        std::int16_t Status;
        QString Word;
    };
    const QString dashes(4, QChar(0x2015));
    const Case cases[] = {
        {0, 16, dashes},
        {0, 17, dashes},
        {0, 4117, dashes},
        {1, 16, QStringLiteral("未行動")},
        {255, 16, QStringLiteral("未行動")},
        {1, 17, QStringLiteral("行動終了")},
        {1, 4117, QStringLiteral("行動終了")},
        {1, 0, QStringLiteral("行動終了")},
    };
    // With 0 turns elapsed, 17 gives dashes; with 1 turn the same 17 gives 行動終了.
    for (const Case& c : cases) {
        EXPECT_EQ(PlatoonStatusWord(c.TurnsElapsed, c.Status).toString(), c.Word)
            << int(c.TurnsElapsed) << "," << c.Status;
    }
}

TEST(StatusWords, DashTextsAreHorizontalBars) {
    EXPECT_EQ(kNoTurnDashes.toString(), QString(4, QChar(0x2015)));
    EXPECT_EQ(kEmptySlotDashes.toString(), QString(9, QChar(0x2015)));
}
