/*
 * Checks the fixed-width integer readers and writers in both forms, raw pointer and QByteArray
 * with an offset. Expected bytes are spelled out, so a reader and writer wrong in the same way
 * cannot agree.
 */
#include "bytes/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

struct WordCase {
    std::array<std::uint8_t, 2> Bytes;
    std::int16_t Value;
};

// Low byte first, two's complement: the sign lives in the second byte.
constexpr std::array<WordCase, 5> kWordCases = {{
    {{0x00, 0x00}, 0},
    {{0x30, 0x75}, 30000},
    {{0xFF, 0xFF}, -1},
    {{0x00, 0x80}, -32768},
    {{0xFF, 0x7F}, 32767},
}};

TEST(ByteOrderTest, S16LeReadsAndWritesLowByteFirst) {
    for (const WordCase& c : kWordCases) {
        EXPECT_EQ(ReadS16Le(c.Bytes.data()), c.Value);
        // The 0xAA on each side shows that the write at offset 1 touches two bytes only.
        std::array<std::uint8_t, 4> out = {0xAA, 0xAA, 0xAA, 0xAA};
        WriteS16Le(out.data() + 1, c.Value);
        EXPECT_EQ(out, (std::array<std::uint8_t, 4>{0xAA, c.Bytes[0], c.Bytes[1], 0xAA}));
    }
}

TEST(ByteOrderTest, U64LeReadsAndWritesLowByteFirst) {
    std::array<std::uint8_t, 8> bytes{};
    WriteU64Le(bytes.data(), 0x8877665544332211u);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(ReadU64Le(bytes.data()), 0x8877665544332211u);
}

TEST(ByteOrderTest, ByteArrayFormsWorkAtTheOffset) {
    QByteArray image(6, '\x11');
    // -2 is 0xFFFE, so FE goes to offset 3 and FF to offset 4.
    WriteS16Le(image, 3, -2);
    WriteU8(image, 1, 0xFE);
    EXPECT_EQ(image, QByteArray::fromHex("11fe11feff11"));
    EXPECT_EQ(ReadS16Le(image, 3), -2);
    EXPECT_EQ(ReadU8(image, 1), 0xFE);
    // The same two bytes without the sign: 65534.
    EXPECT_EQ(ReadU16Le(reinterpret_cast<const std::uint8_t*>(image.constData()) + 3), 0xFFFE);
}

} // namespace
