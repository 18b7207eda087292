#include "format/SaveData.h"

#include "format/ShiftJis.h"

#include <QByteArray>
#include <QStringView>
#include <algorithm>
#include <bit>
#include <cstring>

using namespace SaveLayout;

namespace {

constexpr std::uint8_t kSpace = 0x20;

// Sets text to the name's text: the bytes decoded, filled with spaces to 18
// characters (FitText's fill; the decoded text is never longer than its
// bytes), in text's own buffer where it has one.
void DecodeNameText(const std::uint8_t* bytes, QString& text, bool* clean) {
    if (text.size() != static_cast<qsizetype>(kNameSize)) {
        text.resize(static_cast<qsizetype>(kNameSize));
    }
    // The spaces at the end are the fill already: only the bytes before them
    // are decoded (a space is never the second byte of a pair).
    std::size_t size = kNameSize;
    while (size >= 8) { // 8 bytes at a time: no branch per byte
        std::uint64_t word;
        std::memcpy(&word, bytes + size - 8, 8);
        word ^= 0x2020202020202020u;
        if (word != 0) {
            const int last = std::endian::native == std::endian::little ? std::countl_zero(word)
                                                                        : std::countr_zero(word);
            size -= static_cast<std::size_t>(last / 8);
            break;
        }
        size -= 8;
    }
    while (size > 0 && bytes[size - 1] == kSpace) { // the first bytes, where all were spaces
        --size;
    }
    // The fill first, where the decoded text ends sooner: one copy of a
    // fixed size rather than a loop to where the text ends.
    constexpr auto kSpaces = [] {
        std::array<char16_t, kNameSize> spaces{};
        spaces.fill(u' ');
        return spaces;
    }();
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    std::memcpy(out, kSpaces.data(), sizeof kSpaces);
    ShiftJis::DecodeInto(bytes, size, out, clean);
}

QString DecodeNameText(const std::uint8_t* bytes, bool* clean) {
    QString text;
    DecodeNameText(bytes, text, clean);
    return text;
}

} // namespace

const QString& Name18::Text() const {
    if (!Decoded_) {
        DecodeNameText(Stored.data(), Text_, nullptr);
        Decoded_ = true;
    }
    return Text_;
}

void Name18::SetText(const QString& text) {
    Text_ = text;
    Decoded_ = true;
    Set_ = true;
}

std::array<std::uint8_t, kNameSize> Name18::Bytes() const {
    if (!Set_) {
        return Stored; // the text is the stored bytes' own
    }
    // Whether the text is the stored bytes' as Read decodes them (filled with
    // spaces), decoded only as far as the first character that differs.
    std::size_t n = 0;
    if (Text_.size() == static_cast<qsizetype>(kNameSize) &&
        ShiftJis::DecodesToStartOf(Stored.data(), kNameSize, Text_, n) &&
        std::all_of(Text_.begin() + static_cast<qsizetype>(n), Text_.end(),
                    [](QChar c) { return c == u' '; })) {
        return Stored;
    }
    return EncodeName18(Text_);
}

bool Name18::DecodesCleanly() const {
    bool clean = true;
    DecodeNameText(Stored.data(), &clean);
    return clean;
}

Name18 Name18::FromBytes(const std::uint8_t* bytes) {
    Name18 name;
    name.Read(bytes);
    return name;
}

void Name18::Read(const std::uint8_t* bytes) {
    std::memcpy(Stored.data(), bytes, kNameSize);
    Decoded_ = false;
    Set_ = false;
}

bool Name18::operator==(const Name18& other) const {
    return Stored == other.Stored && Text() == other.Text();
}

QString FitText(const QString& text, int length) {
    if (text.size() >= length) {
        return text.left(length);
    }
    return text + QString(length - text.size(), QLatin1Char(' '));
}

std::array<std::uint8_t, kNameSize> EncodeName18(const QString& text) {
    // Where the cut falls inside a character, a space stays in its place.
    std::array<std::uint8_t, kNameSize> out;
    out.fill(kSpace);
    ShiftJis::EncodeInto(text, out.data(), kNameSize);
    return out;
}
