// Byte access on save images, named by sign, width and byte order: U8 is one
// unsigned byte, S16Le a signed 16-bit two's-complement integer stored low
// byte first, U16Le and U64Le unsigned ones stored the same way. The only
// place that puts integers into bytes and back.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

inline constexpr std::uint8_t ReadU8(const std::uint8_t* p) {
    return p[0];
}
inline constexpr void WriteU8(std::uint8_t* p, std::uint8_t value) {
    p[0] = value;
}

inline constexpr std::uint16_t ReadU16Le(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline constexpr void WriteU16Le(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline constexpr std::int16_t ReadS16Le(const std::uint8_t* p) {
    return static_cast<std::int16_t>(ReadU16Le(p));
}
inline constexpr void WriteS16Le(std::uint8_t* p, std::int16_t value) {
    WriteU16Le(p, static_cast<std::uint16_t>(value));
}

inline constexpr std::uint64_t ReadU64Le(const std::uint8_t* p) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | p[i];
    }
    return value;
}
inline constexpr void WriteU32Le(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
    }
}
inline constexpr void WriteU64Le(std::uint8_t* p, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

// The same at a byte offset of an image held as a QByteArray, which must
// reach past the value.
inline std::uint8_t ReadU8(const QByteArray& image, std::size_t offset) {
    return ReadU8(reinterpret_cast<const std::uint8_t*>(image.constData()) + offset);
}
inline void WriteU8(QByteArray& image, std::size_t offset, std::uint8_t value) {
    WriteU8(reinterpret_cast<std::uint8_t*>(image.data()) + offset, value);
}
inline std::int16_t ReadS16Le(const QByteArray& image, std::size_t offset) {
    return ReadS16Le(reinterpret_cast<const std::uint8_t*>(image.constData()) + offset);
}
inline void WriteS16Le(QByteArray& image, std::size_t offset, std::int16_t value) {
    WriteS16Le(reinterpret_cast<std::uint8_t*>(image.data()) + offset, value);
}
