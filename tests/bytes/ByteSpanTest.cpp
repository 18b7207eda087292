// The byte-span walks of a write: a difference is found wherever it lies
// against the 64-byte blocks that equal bytes are passed over in, and a span
// counts as changed only for a difference inside it (bytes between spans are
// the game's, and the file's end bounds every span).
#include "bytes/ByteSpan.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <vector>

namespace {

// size bytes (300 unless given), with b differing from a at the offsets
// given.
struct Pair {
    explicit Pair(std::initializer_list<qint64> at, qsizetype size = 300)
        : A(size, 'x'), B(size, 'x') {
        for (const qint64 i : at) {
            B[i] = 'y';
        }
    }
    QByteArray A;
    QByteArray B;
};

} // namespace

TEST(ByteSpan, NextAndLastDifferenceFindTheByteAtEveryPlaceInABlock) {
    // The first and last byte, each side of a small and of a large block's
    // edge (counted from either end), and none.
    constexpr qint64 kSize = 3000;
    for (const qint64 at :
         {qint64(0), qint64(63), qint64(64), qint64(127), qint64(128), qint64(1023), qint64(1024),
          qint64(1100), kSize - 1025, kSize - 1024, kSize - 65, kSize - 64, kSize - 1}) {
        const Pair p({at}, kSize);
        const char* a = p.A.constData();
        const char* b = p.B.constData();
        EXPECT_EQ(NextDifference(a, b, 0, kSize), at);
        EXPECT_EQ(LastDifference(a, b, 0, kSize), at + 1);
        EXPECT_EQ(NextDifference(a, b, at + 1, kSize), kSize) << "none after it";
        EXPECT_EQ(LastDifference(a, b, 0, at), 0) << "none before it";
    }
    const Pair two{5, 200};
    EXPECT_EQ(NextDifference(two.A.constData(), two.B.constData(), 6, 300), 200);
    EXPECT_EQ(LastDifference(two.A.constData(), two.B.constData(), 0, 200), 6);
}

TEST(ByteSpan, DifferingSpansAreThoseWithAChangedByteInside) {
    const std::vector<ByteSpan> spans{{0, 2}, {10, 12}, {100, 180}, {290, 310}};
    const struct {
        const char* What;
        std::initializer_list<qint64> At;
        std::vector<ByteSpan> Differing;
    } cases[] = {
        {"none", {}, {}},
        {"only between spans (the game's bytes)", {5, 50, 200}, {}},
        {"first and last byte of a span", {10, 179}, {{10, 12}, {100, 180}}},
        {"just past a span's end", {2, 12, 180}, {}},
        {"just past the end of a span further on", {12}, {}},
        {"every span", {1, 11, 150, 299}, spans},
        {"a span that the file's end cuts short", {295}, {{290, 310}}},
        {"between spans, then in one far after", {20, 299}, {{290, 310}}},
    };
    for (const auto& c : cases) {
        const Pair p{c.At};
        EXPECT_EQ(DifferingSpans(p.A.constData(), p.B.constData(), 300, spans), c.Differing)
            << c.What;
    }
}
