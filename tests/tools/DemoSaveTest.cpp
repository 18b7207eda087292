/*
 * Checks that the generated demo save and its scenario snapshots hang together well enough for the
 * editors to step through them. Each test gets a new fixture, which builds the image and parses it
 * into Data, so the tests depend neither on each other nor on their order. They go from the size
 * and the records in use to the links between MS, platoons, ships and fleets, then to the names.
 * The last test takes the snapshots and ties them back to the parsed save.
 */
#include "DemoSave.h"

#include "catalogues/ScenarioCatalogue.h"
#include "catalogues/ShipTypeCatalogue.h"
#include "catalogues/StatusWords.h"
#include "catalogues/UnitTypeCatalogue.h"
#include "format/SaveImage.h"
#include "scenario/ScenarioSnapshot.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

using namespace SaveLayout;

namespace {

class DemoSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The parser is given no length, so it relies on Image holding a whole save.
        ParseSaveImage(reinterpret_cast<const std::uint8_t*>(Image.constData()), Data);
    }

    const QByteArray Image = DemoSaveImage();
    SaveData Data;
};

TEST_F(DemoSaveTest, IsAWholeSaveOfAKnownScenarioAndTheSameOnEveryRun) {
    EXPECT_EQ(Image.size(), static_cast<qsizetype>(kMinFileSize + 171));
    EXPECT_EQ(Image, DemoSaveImage());
    EXPECT_NE(ScenarioByCode(Data.ScenarioCode), nullptr);
    EXPECT_GT(Data.TurnsElapsed, 0);
    EXPECT_TRUE(IsDemoSave(Image));
}

// The editors' "→" stops at the first empty record, so the records in use
// must run unbroken from record 0.
TEST_F(DemoSaveTest, RecordsInUseRunFromRecordZero) {
    for (int i = 0; i < kBattleshipCount; ++i) {
        // Comparing two truth values catches both faults: a gap below record 12 and a used record
        // from 12 on. Record 11 must be in use, record 12 empty.
        EXPECT_EQ(Data.Battleship.ShipType[i] != kEmptySlot, i < 12) << "battleship " << i;
    }
    for (int k = 0; k < kFleetCount; ++k) {
        EXPECT_EQ(Data.Fleet.ShipNo[k] != kNoFleet, k < 12) << "fleet " << k;
    }
    for (int p = 0; p < kPlatoonCount; ++p) {
        EXPECT_EQ(Data.Platoon.HomeShip[p] != kEmptySlot, p < 34) << "platoon " << p;
    }
    for (int m = 0; m < kMsCount; ++m) {
        EXPECT_EQ(Data.Ms.UnitType[m] != kEmptySlot, m < 80) << "MS " << m;
    }
}

// A code without a catalogue entry, or a member that is an empty MS slot,
// would bring up the unexpected-error form on the editors.
TEST_F(DemoSaveTest, EveryCodeAndIndexResolves) {
    const auto& ms = Data.Ms;
    for (int m = 0; m < 80; ++m) {
        EXPECT_NE(UnitTypeByCode(ms.UnitType[m]), nullptr) << "MS " << m;
    }
    // Counts over the whole table, so a second copy beyond the 80 records in use fails too.
    EXPECT_EQ(std::count(ms.UnitType.begin(), ms.UnitType.end(), 7), 1);
    EXPECT_EQ(std::count(ms.UnitType.begin(), ms.UnitType.end(), 81), 1);
    for (int b = 0; b < 12; ++b) {
        EXPECT_TRUE(ShipTypeByCode(Data.Battleship.ShipType[b]).has_value()) << "battleship " << b;
    }

    const auto& p = Data.Platoon;
    for (int i = 0; i < kPlatoonCount; ++i) {
        if (p.HomeShip[i] == kEmptySlot) {
            continue;
        }
        EXPECT_LT(p.HomeShip[i], 12) << "platoon " << i;
        EXPECT_TRUE(p.BoardedShip[i] == kEmptySlot || p.BoardedShip[i] == p.HomeShip[i]) << i;
        for (std::uint8_t member : {p.Ms1[i], p.Ms2[i], p.Ms3[i]}) {
            if (member != kEmptySlot) {
                // Stops the test before a bad member number is used as an index on the next line.
                // The link must hold both ways: the platoon lists the MS, and the MS carries that
                // platoon's number.
                ASSERT_LT(member, 80) << "platoon " << i;
                EXPECT_EQ(ms.PlatoonNo[member], p.PlatoonNo[i]) << "platoon " << i;
            }
        }
    }
    for (int i = kFirstSharedPlatoon; i < kPlatoonCount; ++i) {
        EXPECT_EQ(p.BoardedShip[i], kEmptySlot) << "platoon " << i;
    }

    const auto& f = Data.Fleet;
    for (int k = 0; k < kFleetCount; ++k) {
        for (std::uint8_t slot : {f.Platoon1[k], f.Platoon2[k], f.Platoon3[k]}) {
            // The range check comes first, so HomeShip is not read out of bounds. A fleet shares
            // its number with its ship: if fleet 3 lists platoon 9, HomeShip[9] must be 3.
            EXPECT_TRUE(slot == kEmptySlot || (slot < kPlatoonCount && p.HomeShip[slot] == k))
                << "fleet " << k;
        }
    }
    // Other statuses may occur too; each of these three must appear at least once among the 12
    // fleets in use.
    std::set<std::int16_t> statuses(f.Status.begin(), f.Status.begin() + 12);
    EXPECT_TRUE(statuses.count(kFleetStatusNotActed) && statuses.count(kFleetStatusInBase) &&
                statuses.count(kFleetStatusDone));
}

TEST_F(DemoSaveTest, NamesDecodeCleanlyAndAreSetWhereInUse) {
    for (int i = 0; i < kPlatoonCount; ++i) {
        const Name18& name = Data.Platoon.Name[i];
        EXPECT_TRUE(name.DecodesCleanly()) << "platoon " << i;
        // Trimmed because a blank name is still 18 spaces. Platoon 33 needs a name, and so does
        // each one from kFirstSharedPlatoon on, though it may have no home ship.
        EXPECT_EQ(name.Text().trimmed().isEmpty(), i >= 34 && i < kFirstSharedPlatoon) << i;
    }
    for (int k = 0; k < kFleetCount; ++k) {
        const Name18& name = Data.Fleet.Name[k];
        EXPECT_TRUE(name.DecodesCleanly()) << "fleet " << k;
        EXPECT_EQ(name.Text().trimmed().isEmpty(), k >= 12) << "fleet " << k;
    }
}

TEST_F(DemoSaveTest, SnapshotFilesAreTheCataloguesAndEachDiffers) {
    const auto files = DemoSnapshotFiles();
    // Fatal on a wrong count, since front() and back() need a list that is not empty.
    ASSERT_EQ(files.size(), 36u);
    EXPECT_EQ(files.front().Name, QStringLiteral("C01.BaK"));
    EXPECT_EQ(files.back().Name, QStringLiteral("C43.BaK"));
    std::set<QString> names;
    // A set drops duplicates, so 36 entries at the end mean that no two snapshots are equal.
    std::set<QByteArray> contents;
    for (const DemoSnapshotFile& f : files) {
        names.insert(f.Name);
        const QByteArray snapshot = DemoSnapshot(f.Code);
        contents.insert(snapshot);
        EXPECT_EQ(snapshot.size(), static_cast<qsizetype>(kSnapshotSize)) << f.Name.toStdString();
        EXPECT_TRUE(IsDemoSnapshot(snapshot));
        EXPECT_FALSE(IsDemoSave(snapshot));
        // Scenario change copies this byte into MS record 0's PlatoonNo.
        const auto regions = SnapshotToRegions(snapshot);
        ASSERT_TRUE(regions.has_value());
        // With the same number in each snapshot, MS 0 stays in its platoon whichever scenario is
        // chosen.
        EXPECT_EQ(static_cast<std::uint8_t>(regions->A[kRegionASize - 2]), Data.Ms.PlatoonNo[0]);
    }
    EXPECT_EQ(names.size(), 36u);
    EXPECT_EQ(names.count(QStringLiteral("C19.BaK")), 0u);
    EXPECT_EQ(contents.size(), 36u);
    EXPECT_FALSE(IsDemoSnapshot(Image));
}

} // namespace
