/*
 * Computes a CRC-32 by table lookup, with the tables built at compile time. The main loop takes
 * eight bytes a step and a second loop the up to seven left over. Nothing is kept between calls,
 * so a run must be passed whole.
 */
#include "files/Checksum.h"

#include <array>

namespace {

// kTables[0][b] is the CRC of the byte b; kTables[k][b], of b followed by k
// zero bytes: eight lookups then take eight bytes at once.
using Table = std::array<std::uint32_t, 256>;
constexpr std::array<Table, 8> kTables = [] {
    std::array<Table, 8> tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        tables[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n) {
        for (std::size_t k = 1; k < 8; ++k) {
            // One more zero byte shifts the CRC down by 8 bits and folds the byte shifted out back
            // in through the first table.
            const std::uint32_t previous = tables[k - 1][n];
            tables[k][n] = (previous >> 8) ^ tables[0][previous & 0xFFu];
        }
    }
    return tables;
}();

// Puts the lowest byte first on any machine: 01 02 03 04 gives 0x04030201.
std::uint32_t Word(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::uint32_t Crc32(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype n = bytes.size();
    std::uint32_t c = 0xFFFFFFFFu;
    for (; n >= 8; p += 8, n -= 8) {
        const std::uint32_t low = Word(p) ^ c;
        const std::uint32_t high = Word(p + 4);
        // The first byte has seven after it, hence table 7; the last has none, hence table 0.
        c = kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^
            kTables[5][(low >> 16) & 0xFFu] ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFFu] ^
            kTables[2][(high >> 8) & 0xFFu] ^ kTables[1][(high >> 16) & 0xFFu] ^
            kTables[0][high >> 24];
    }
    for (; n > 0; ++p, --n) {
        c = kTables[0][(c ^ *p) & 0xFFu] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}
