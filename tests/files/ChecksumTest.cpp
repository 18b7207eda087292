// The rollback record's CRC-32 is the one of zip and PNG, so that a record
// stays readable whatever computes it: known answers, across the eight-byte
// steps and the bytes after them.
#include "files/Checksum.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// 0x03, 0x0A, 0x11, ...: byte i is i * 7 + 3.
QByteArray Pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return bytes;
}

} // namespace

TEST(Checksum, Crc32GivesTheKnownAnswers) {
    struct Case {
        const char* What;
        QByteArray Bytes;
        std::uint32_t Crc;
    };
    const Case cases[] = {
        {"nothing", QByteArray(), 0x00000000u},
        {"one byte", QByteArray("a"), 0xE8B7BE43u},
        {"the check string", QByteArray("123456789"), 0xCBF43926u},
        {"one step of eight and five bytes", Pattern(13), 0xA97AD5C1u},
        {"125 steps and three bytes", Pattern(1003), 0x25A60A70u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Crc32(c.Bytes), c.Crc) << c.What;
    }
}
