#include "catalogues/ScenarioCatalogue.h"
#include "catalogues/ShipTypeCatalogue.h"
#include "catalogues/UnitTypeCatalogue.h"
#include "format/ShiftJis.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

QStringList UnitTypeNames() {
    QStringList names;
    for (int p = 0; p < kUnitTypeCount; ++p) {
        names.append(UnitTypeAt(p).Name.toString());
    }
    return names;
}

} // namespace

// The display names are shown in 18-byte game fields: each must have a code
// page 932 form of at most 18 bytes, and no two in a list may be equal, or a
// pick by name would find the wrong entry.
TEST(CatalogueNames, DistinctAndEncodableInEighteenBytes) {
    struct Case {
        const char* Catalogue;
        QStringList Names;
        int Count;
    };
    const Case cases[] = {
        {"scenario", ScenarioTitles(), kScenarioCount},
        {"unit type", UnitTypeNames(), kUnitTypeCount},
        {"ship type", ShipTypeNames(), kShipTypeCount},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Names.size(), c.Count) << c.Catalogue;
        EXPECT_EQ(QSet<QString>(c.Names.begin(), c.Names.end()).size(), c.Count) << c.Catalogue;
        for (const QString& name : c.Names) {
            const std::string shown = std::string(c.Catalogue) + ": " + name.toStdString();
            EXPECT_FALSE(name.isEmpty()) << shown;
            EXPECT_EQ(name, name.trimmed()) << shown;
            EXPECT_TRUE(ShiftJis::Unencodable(name).empty()) << shown;
            EXPECT_LE(ShiftJis::Encode(name).size(), 18) << shown;
        }
    }
}
