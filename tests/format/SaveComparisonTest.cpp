// The comparison of two saves that vormel-save's diff and the restore dialog
// share: which bytes belong to a field. Its order and its lines are tested
// through diff's output (tests/cli) and the restore dialog (tests/screens).
#include "format/SaveComparison.h"
#include "format/SaveLayout.h"

#include <gtest/gtest.h>
#include <vector>

using namespace SaveLayout;

namespace {

TEST(SaveComparisonTest, FieldBytesAreExactlyTheLayoutsFields) {
    struct Case {
        std::size_t Offset;
        bool Field;
    };
    const std::vector<Case> cases = {
        {0, true},
        {4, true},
        {5, false},
        {7, true},
        {8, false},
        {9234, false},
        {PlatoonField(0, 1), false},
        {PlatoonField(0, 9), false},
        {PlatoonField(0, 10), true},
        {PlatoonField(0, 37), true},
        {PlatoonField(0, 38), false},
        {PlatoonField(60, 1), true}, // ShipNo's high byte of fleet record 0
        {PlatoonField(60, 6), false},
        {FleetField(10, 11), false},
        {FleetField(19, 51), false},
        {kRegionAOffset, false},
        {MsField(0, 0), true},
        {MsField(0, 1), false},
        {MsField(0, 9), true},
        {MsField(0, 10), false},
        {BattleshipField(19, 7), true},
        {BattleshipField(19, 8), false},
        {kRegionBOffset, false},
        {kItemCountsOffset - 1, false},
        {kItemCountsOffset, true},
        {kMinFileSize - 1, true},
        {kMinFileSize, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFieldByte(c.Offset), c.Field) << "offset " << c.Offset;
    }
}

} // namespace
