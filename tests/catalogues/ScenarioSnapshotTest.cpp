/*
 * Checks how two regions of a save image are joined into a snapshot and split again. Region A has
 * 4576 bytes and region B 4640, but they overlap by one byte in the snapshot, which therefore has
 * 4576 + 4640 - 1 = 9215. The first test makes the round trip through an image, the second tests
 * the lengths that splitting accepts.
 */
#include "ScenarioSnapshot.h"

#include "SaveFixture.h"

#include <gtest/gtest.h>

using namespace Fixture;
using SaveLayout::kRegionAOffset;
using SaveLayout::kRegionASize;
using SaveLayout::kRegionBOffset;
using SaveLayout::kRegionBSize;

namespace {

QByteArray RegionOf(const QByteArray& image, std::size_t offset, std::size_t size) {
    return image.mid(static_cast<qsizetype>(offset), static_cast<qsizetype>(size));
}

// Writes the regions into the image as scenario change does: A, then B.
void Apply(QByteArray& image, const SnapshotRegions& regions) {
    // Each region replaces as many bytes as it holds, so the image keeps its length and the offset
    // of B stays valid after A is written.
    image.replace(static_cast<qsizetype>(kRegionAOffset), regions.A.size(), regions.A);
    image.replace(static_cast<qsizetype>(kRegionBOffset), regions.B.size(), regions.B);
}

} // namespace

TEST(ScenarioSnapshot, CapturedAndAppliedAtOnceChangesOnlyTheSharedByte) {
    const QByteArray image = PatternImage();
    const QByteArray snapshot = SnapshotFromRegions(RegionOf(image, kRegionAOffset, kRegionASize),
                                                    RegionOf(image, kRegionBOffset, kRegionBSize));
    ASSERT_EQ(snapshot.size(), 9215);
    EXPECT_EQ(ByteAt(snapshot, 0), ByteAt(image, 13811));
    EXPECT_EQ(ByteAt(snapshot, 4574), ByteAt(image, 18385));
    // The shared byte: index 4575 is the last of A and the first of B, and B's value wins. A's own
    // last byte, at 13811 + 4575 = 18386 in the image, is not kept.
    EXPECT_EQ(ByteAt(snapshot, 4575), ByteAt(image, 22066));
    EXPECT_EQ(ByteAt(snapshot, 9214), ByteAt(image, 26705));

    const auto regions = SnapshotToRegions(snapshot);
    ASSERT_TRUE(regions.has_value());
    ASSERT_EQ(regions->A.size(), 4576);
    ASSERT_EQ(regions->B.size(), 4640);
    QByteArray applied = image;
    Apply(applied, *regions);

    // If these two bytes were equal, the expected image would equal the original and the overlap
    // would go untested.
    ASSERT_NE(ByteAt(image, 18386), ByteAt(image, 22066)); // the pattern shows the change
    QByteArray expected = image;
    PutByte(expected, 18386, ByteAt(image, 22066));
    EXPECT_EQ(applied, expected);
}

TEST(ScenarioSnapshot, ShortSnapshotsAreRefusedAndLongOnesReadTheSame) {
    const QByteArray snapshot = PatternImage(9215);
    // Nothing at all, region A alone, and one byte too few.
    for (const qsizetype size : {0, 4576, 9214}) {
        EXPECT_EQ(SnapshotToRegions(snapshot.left(size)), std::nullopt) << size;
    }
    const auto exact = SnapshotToRegions(snapshot);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->A, snapshot.left(4576));
    // B starts at 4575, not 4576, so it takes in the shared byte: 9215 - 4575 = 4640 bytes.
    EXPECT_EQ(exact->B, snapshot.mid(4575));
    for (const qsizetype extra : {1, 9215}) {
        // The filler after byte 9214 must not reach either region, whether it is one byte or as
        // long as the snapshot itself.
        const auto longer = SnapshotToRegions(snapshot + QByteArray(extra, '\xEE'));
        ASSERT_TRUE(longer.has_value()) << extra;
        EXPECT_EQ(longer->A, exact->A) << extra;
        EXPECT_EQ(longer->B, exact->B) << extra;
    }
}
