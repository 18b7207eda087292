/*
 * Checks the scenario catalogue's lookups by code, by position and by title against each other and
 * against values written out here. ExpectedPosition restates the code-to-position rule
 * independently of the catalogue, so a shifted or missing entry shows up as a difference. The
 * remaining tests pin the snapshot file names, the start positions and the exact matching of
 * titles.
 */
#include "catalogues/ScenarioCatalogue.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Scenario codes 1..33 are list positions 0..32 and codes 40..43 the side
// stories at 33..36; every other code has no scenario.
int ExpectedPosition(int code) {
    if (code >= 1 && code <= 33) {
        return code - 1;
    }
    if (code >= 40 && code <= 43) {
        // The side stories follow straight after position 32: 40 - 7 = 33 and 43 - 7 = 36.
        return code - 7;
    }
    return -1;
}

} // namespace

TEST(ScenarioCatalogue, EveryCodeFindsItsPositionOrNone) {
    int found = 0;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int code = 0; code <= 255; ++code) {
        const ScenarioEntry* entry = ScenarioByCode(static_cast<std::uint8_t>(code));
        const int expected = ExpectedPosition(code);
        if (expected < 0) {
            EXPECT_EQ(entry, nullptr) << "code " << code;
            continue;
        }
        ++found;
        ASSERT_NE(entry, nullptr) << "code " << code;
        EXPECT_EQ(entry->Position, expected);
        EXPECT_EQ(entry->Code, code);
        // Compares addresses: both lookups must return the same catalogue entry, not merely equal
        // ones.
        EXPECT_EQ(entry, &ScenarioAt(expected));
    }
    // 33 codes from the first range and 4 from the second make 37, so the catalogue holds no entry
    // that the codes cannot reach.
    EXPECT_EQ(found, kScenarioCount);
    // The codes just outside the two ranges, and the largest byte.
    for (const std::uint8_t code : {0, 34, 39, 44, 255}) {
        EXPECT_EQ(ScenarioByCode(code), nullptr) << int(code);
    }
    EXPECT_EQ(ScenarioByCode(40)->Position, 33);
}

TEST(ScenarioCatalogue, SnapshotFilesFollowTheCodeButNineteenPlaysOnEighteen) {
    struct Case {
        std::uint8_t Code;
        int Position;
        const char* File;
    };
    // Both ends of each code range, a one-digit code that needs its zero, and the neighbours of
    // code 19, whose file is that of code 18.
    const Case cases[] = {{1, 0, "C01.BaK"},   {9, 8, "C09.BaK"},   {18, 17, "C18.BaK"},
                          {19, 18, "C18.BaK"}, {20, 19, "C20.BaK"}, {33, 32, "C33.BaK"},
                          {40, 33, "C40.BaK"}, {43, 36, "C43.BaK"}};
    for (const Case& c : cases) {
        const ScenarioEntry* entry = ScenarioByCode(c.Code);
        ASSERT_NE(entry, nullptr) << int(c.Code);
        EXPECT_EQ(entry->Position, c.Position) << int(c.Code);
        EXPECT_EQ(entry->SnapshotFile.toString(), QString::fromLatin1(c.File)) << int(c.Code);
    }
    QSet<QString> files;
    for (int p = 0; p < kScenarioCount; ++p) {
        const ScenarioEntry& entry = ScenarioAt(p);
        // The number is padded to two digits, so code 9 gives "C09.BaK"; code 19 gives "C18.BaK".
        const int named = entry.Code == 19 ? 18 : entry.Code;
        EXPECT_EQ(entry.SnapshotFile.toString(),
                  QStringLiteral("C%1.BaK").arg(named, 2, 10, QLatin1Char('0')))
            << "position " << p;
        files.insert(entry.SnapshotFile.toString());
    }
    // 37 scenarios share 36 files, because codes 18 and 19 name the same one.
    EXPECT_EQ(files.size(), 36);
}

TEST(ScenarioCatalogue, FiveScenariosHaveAStartPosition) {
    struct Case {
        std::uint8_t Code;
        std::int16_t X;
        std::int16_t Y;
    };
    const Case cases[] = {{1, 17, 36}, {40, 16, 42}, {41, 7, 17}, {42, 10, 47}, {43, 50, 51}};
    for (const Case& c : cases) {
        const ScenarioEntry* entry = ScenarioByCode(c.Code);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->Start.has_value()) << int(c.Code);
        EXPECT_EQ(entry->Start->X, c.X) << int(c.Code);
        EXPECT_EQ(entry->Start->Y, c.Y) << int(c.Code);
    }
    int without = 0;
    for (int p = 0; p < kScenarioCount; ++p) {
        without += !ScenarioAt(p).Start.has_value();
    }
    // 37 scenarios less the five listed above: a sixth start position would fail here.
    EXPECT_EQ(without, 32);
}

TEST(ScenarioCatalogue, TitlesListInPositionOrderAndMatchOnlyWhole) {
    const QStringList titles = ScenarioTitles();
    ASSERT_EQ(titles.size(), kScenarioCount);
    for (int p = 0; p < kScenarioCount; ++p) {
        EXPECT_EQ(titles[p], ScenarioAt(p).Title.toString());
        // Comparing addresses also proves the titles distinct: with two equal titles, one of the
        // positions would get the other's entry.
        EXPECT_EQ(ScenarioByTitle(titles[p]), &ScenarioAt(p)) << p;
    }

    // Two neighbouring entries are checked by code and file as well, so that a lookup off by one
    // is seen: index 27 is code 28, index 28 is code 29.
    const ScenarioEntry* t28 = ScenarioByTitle(titles[27]);
    ASSERT_NE(t28, nullptr);
    EXPECT_EQ(t28->Code, 28);
    EXPECT_EQ(t28->SnapshotFile.toString(), QStringLiteral("C28.BaK"));
    const ScenarioEntry* t29 = ScenarioByTitle(titles[28]);
    ASSERT_NE(t29, nullptr);
    EXPECT_EQ(t29->Code, 29);
    EXPECT_EQ(t29->SnapshotFile.toString(), QStringLiteral("C29.BaK"));

    // Near misses that must find nothing: empty text, a space after or before the title, an
    // ideographic space after it, and the title without its last UTF-16 unit. A lookup that
    // trimmed or matched by prefix would fail here.
    const QString texts[] = {
        QString(),
        titles[27] + QStringLiteral(" "),
        QStringLiteral(" ") + titles[27],
        titles[27] + QStringLiteral("\u3000"),
        titles[27].left(titles[27].size() - 1),
    };
    for (const QString& text : texts) {
        EXPECT_EQ(ScenarioByTitle(text), nullptr) << text.toStdString();
    }
}
