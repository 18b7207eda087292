#include "format/ShiftJis.h"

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

// The decoder's tables: the character of every byte read alone (U+FFFD for
// a lead byte and for a byte that is no character), and the character of
// every lead byte and the byte after it, in one lookup (0 where the two are
// no character; the row past the last lead's is all 0, for the bytes that
// are no lead).
struct DecodeTables {
    std::array<char16_t, 256> Single{};
    std::array<std::uint8_t, 256> LeadRow{};
    std::array<std::array<char16_t, 256>, kCp932LeadCount + 1> Pair{};
};

constexpr DecodeTables MakeDecodeTables() {
    DecodeTables t{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const auto at = static_cast<std::size_t>(b);
        t.Single[at] = b < 0x80                    ? static_cast<char16_t>(b)
                       : IsHalfWidthKatakana(byte) ? static_cast<char16_t>(0xFF61 + (b - 0xA1))
                                                   : kReplacement;
        const int lead = LeadIndex(byte);
        t.LeadRow[at] = static_cast<std::uint8_t>(lead >= 0 ? lead : kCp932LeadCount);
        for (int trail = 0; lead >= 0 && trail < 256; ++trail) {
            const int column = TrailIndex(static_cast<std::uint8_t>(trail));
            t.Pair[static_cast<std::size_t>(lead)][static_cast<std::size_t>(trail)] =
                column >= 0 ? kCp932Decode[lead][column] : 0;
        }
    }
    return t;
}
constexpr DecodeTables kDecode = MakeDecodeTables();

// Decodes the bytes a character at a time into put, until it returns false;
// a byte or pair that is not a character is U+FFFD and makes clean false.
// Whether every character was put.
template <class Put>
bool DecodeEach(const std::uint8_t* bytes, std::size_t size, bool& clean, Put&& put) {
    for (std::size_t i = 0; i < size;) {
        const std::uint8_t b = bytes[i];
        char16_t c = b;
        ++i;
        if (b >= 0x80) {
            const std::uint8_t next = i < size ? bytes[i] : 0; // 0 is no trail byte
            if (const char16_t pair = kDecode.Pair[kDecode.LeadRow[b]][next]; pair != 0) {
                c = pair;
                ++i;
            } else {
                c = kDecode.Single[b];
                clean = clean && c != kReplacement;
            }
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
