// The CRC-32 of a run of bytes, as zip, PNG and zlib's crc32() have it
// (polynomial 0xEDB88320, reflected, starting from and ending in a
// complement). It guards the rollback record against being cut short or
// damaged; eight bytes at a time, so that a record of a save of every field
// costs microseconds.
#pragma once

#include <QByteArrayView>
#include <cstdint>

std::uint32_t Crc32(QByteArrayView bytes);
