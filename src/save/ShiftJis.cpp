#include "save/ShiftJis.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace ShiftJis {
namespace {

#include "Cp932Table.inc"

constexpr char16_t kReplacement = 0xFFFD;

// Index of a lead byte in the decode table, or -1.
constexpr int LeadIndex(std::uint8_t b) {
    if (b >= 0x81 && b <= 0x9F) {
        return b - 0x81;
    }
    if (b >= 0xE0 && b <= 0xFC) {
        return b - 0xE0 + (0x9F - 0x81 + 1);
    }
    return -1;
}

// Index of a trail byte in the decode table, or -1.
constexpr int TrailIndex(std::uint8_t b) {
    if (b >= 0x40 && b <= 0x7E) {
        return b - 0x40;
    }
    if (b >= 0x80 && b <= 0xFC) {
        return b - 0x80 + (0x7E - 0x40 + 1);
    }
    return -1;
}

constexpr bool IsHalfWidthKatakana(std::uint8_t b) {
    return b >= 0xA1 && b <= 0xDF;
}

// LeadIndex and TrailIndex of every byte, for the decoder's one lookup per
// byte.
template <int (*Index)(std::uint8_t)> constexpr std::array<std::int16_t, 256> IndexTable() {
    std::array<std::int16_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        table[static_cast<std::size_t>(b)] =
            static_cast<std::int16_t>(Index(static_cast<std::uint8_t>(b)));
    }
    return table;
}
constexpr auto kLeadIndex = IndexTable<LeadIndex>();
constexpr auto kTrailIndex = IndexTable<TrailIndex>();

// Decodes the bytes a character at a time into put, until it returns false;
// a byte or pair that is not a character is U+FFFD and makes clean false.
// Whether every character was put.
template <class Put>
bool DecodeEach(const std::uint8_t* bytes, std::size_t size, bool& clean, Put&& put) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = bytes[i];
        char16_t c = kReplacement;
        if (b < 0x80) {
            c = b;
        } else if (const int lead = kLeadIndex[b]; lead >= 0 && i + 1 < size) {
            const int trail = kTrailIndex[bytes[i + 1]];
            if (const char16_t pair = trail >= 0 ? kCp932Decode[lead][trail] : 0; pair != 0) {
                c = pair;
                ++i;
            } else {
                clean = false;
            }
        } else if (IsHalfWidthKatakana(b)) {
            c = static_cast<char16_t>(0xFF61 + (b - 0xA1));
        } else {
            clean = false;
        }
        if (!put(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::size_t DecodeInto(const std::uint8_t* bytes, std::size_t size, char16_t* out, bool* clean) {
    char16_t* o = out;
    bool ok = true;
    DecodeEach(bytes, size, ok, [&o](char16_t c) {
        *o++ = c;
        return true;
    });
    if (clean != nullptr) {
        *clean = ok;
    }
    return static_cast<std::size_t>(o - out);
}

bool DecodesToStartOf(const std::uint8_t* bytes, std::size_t size, QStringView text,
                      std::size_t& count) {
    std::size_t n = 0;
    bool clean = true;
    const bool all = DecodeEach(bytes, size, clean, [&n, text](char16_t c) {
        if (n >= static_cast<std::size_t>(text.size()) || text[static_cast<qsizetype>(n)] != c) {
            return false;
        }
        ++n;
        return true;
    });
    count = n;
    return all;
}

QString Decode(const std::uint8_t* bytes, std::size_t size, bool* clean) {
    // Straight into the text's own buffer: never more characters than bytes.
    QString out(static_cast<qsizetype>(size), Qt::Uninitialized);
    out.truncate(static_cast<qsizetype>(
        DecodeInto(bytes, size, reinterpret_cast<char16_t*>(out.data()), clean)));
    return out;
}

QString Decode(const QByteArray& bytes, bool* clean) {
    return Decode(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                  static_cast<std::size_t>(bytes.size()), clean);
}

namespace {

// The code page 932 form of one character into out (room for two bytes):
// the number of bytes, 0 when it has none.
int EncodeInto(QChar c, char* out) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
        out[0] = static_cast<char>(u);
        return 1;
    }
    if (u >= 0xFF61 && u <= 0xFF9F) {
        out[0] = static_cast<char>(0xA1 + (u - 0xFF61));
        return 1;
    }
    // The pairs by character, for one lookup each (a save encodes every
    // changed name); 0 where a character has none.
    static const auto* const kByUnicode = [] {
        auto* table = new std::array<std::uint16_t, 0x10000>{};
        for (const Cp932Pair& pair : kCp932Encode) {
            (*table)[pair.Unicode] = pair.Bytes;
        }
        return table;
    }();
    const std::uint16_t bytes = (*kByUnicode)[u];
    if (bytes == 0) {
        return 0;
    }
    out[0] = static_cast<char>(bytes >> 8);
    out[1] = static_cast<char>(bytes & 0xFF);
    return 2;
}

} // namespace

std::optional<QByteArray> EncodeChar(QChar c) {
    char bytes[2];
    const int n = EncodeInto(c, bytes);
    if (n == 0) {
        return std::nullopt;
    }
    return QByteArray(bytes, n);
}

std::vector<char32_t> Unencodable(const QString& text) {
    std::vector<char32_t> found;
    const auto add = [&found](char32_t c) {
        if (std::find(found.begin(), found.end(), c) == found.end()) {
            found.push_back(c);
        }
    };
    char bytes[2];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            add(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else if (EncodeInto(c, bytes) == 0) {
            add(c.unicode());
        }
    }
    return found;
}

QByteArray Encode(const QString& text) {
    // Straight into the result's own buffer: at most two bytes a character.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* o = out.data();
    char* const begin = o;
    for (const QChar c : text) {
        const int n = EncodeInto(c, o);
        if (n == 0) {
            *o = '?';
        }
        o += n == 0 ? 1 : n;
    }
    out.truncate(o - begin);
    return out;
}

std::size_t EncodeInto(const QString& text, std::uint8_t* out, std::size_t size) {
    std::size_t n = 0;
    for (const QChar c : text) {
        char bytes[2] = {'?'};
        const int count = std::max(EncodeInto(c, bytes), 1);
        if (n + static_cast<std::size_t>(count) > size) {
            break;
        }
        std::copy_n(bytes, count, out + n);
        n += static_cast<std::size_t>(count);
    }
    return n;
}

bool IsLeadByte(std::uint8_t b) {
    return LeadIndex(b) >= 0;
}

} // namespace ShiftJis
