// Name fields. Any 18 bytes read into a name and written back unchanged are
// the same 18 bytes. Any text that code page 932 encodes, fitted to a name,
// is written as the longest run of its whole characters that fits 18 bytes,
// filled with spaces, never ending in half of a double-byte character, and
// reads back as that run: each character as its own bytes read back (which
// is the character itself but for the few that input methods type and the
// code page writes as a look-alike, such as U+301C as 8160, read as U+FF5E).
//
// The input is read as a text twice: as UTF-8 and as UTF-16 (pairs of bytes,
// low byte first).
#include "FuzzCheck.h"
#include "format/SaveImage.h"
#include "format/SaveLayout.h"
#include "format/ShiftJis.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

using SaveLayout::kNameSize;

namespace {

bool IsLeadByte(std::uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// before: 18 bytes the name held before it was renamed, or null.
void CheckText(const QString& text, const std::uint8_t* before) {
    if (!ShiftJis::Unencodable(text).empty()) {
        return; // the rename refuses it
    }
    const QString fitted = FitText(text, static_cast<int>(kNameSize));
    FuzzCheck(fitted.size() == static_cast<qsizetype>(kNameSize), "fitted length");
    const auto bytes = EncodeName18(fitted);

    // Read from the start, the bytes never end inside a double-byte character.
    for (std::size_t i = 0; i < kNameSize; ++i) {
        if (IsLeadByte(bytes[i])) {
            FuzzCheck(i + 1 < kNameSize, "the name ends in half of a double-byte character");
            ++i;
        }
    }

    // What the bytes must be: whole characters while they fit, then spaces.
    QByteArray expected;
    QString readsAs; // the run of whole characters, as their bytes read back
    qsizetype whole = 0;
    for (const QChar c : fitted) {
        const auto encoded = ShiftJis::EncodeChar(c);
        FuzzCheck(encoded.has_value(), "an accepted character does not encode");
        if (expected.size() + encoded->size() > static_cast<qsizetype>(kNameSize)) {
            break;
        }
        expected += *encoded;
        readsAs += ShiftJis::Decode(reinterpret_cast<const std::uint8_t*>(encoded->constData()),
                                    static_cast<std::size_t>(encoded->size()));
        ++whole;
    }
    const qsizetype used = expected.size();
    expected += QByteArray(static_cast<qsizetype>(kNameSize) - used, ' ');
    FuzzCheck(QByteArray(reinterpret_cast<const char*>(bytes.data()), kNameSize) == expected,
              "the name's bytes are not its longest fitting run of characters");

    // Read back, the bytes give the run of characters that fitted.
    bool clean = false;
    const QString decoded = ShiftJis::Decode(bytes.data(), kNameSize, &clean);
    FuzzCheck(clean, "a written name does not decode cleanly");
    FuzzCheck(decoded == readsAs + QString(kNameSize - used, QLatin1Char(' ')),
              "a written name reads back as another text");

    // Loaded again and saved without edits, the name keeps its bytes.
    const Name18 reloaded = Name18::FromBytes(bytes.data());
    FuzzCheck(reloaded.Bytes() == bytes, "a reloaded name changed its bytes");
    if (whole == fitted.size()) {
        FuzzCheck(reloaded.Text() == readsAs, "a name that fits reads back as another text");
    }
    // A name loaded from other bytes and renamed to the text reads back, once
    // saved, as the same run of characters.
    if (before != nullptr) {
        Name18 renamed = Name18::FromBytes(before);
        renamed.SetText(fitted);
        const auto written = renamed.Bytes();
        FuzzCheck(ShiftJis::Decode(written.data(), kNameSize) == decoded,
                  "a renamed name reads back as another text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= kNameSize) {
        const Name18 name = Name18::FromBytes(data);
        FuzzCheck(name.Text().size() == static_cast<qsizetype>(kNameSize), "name length");
        const auto bytes = name.Bytes();
        for (std::size_t i = 0; i < kNameSize; ++i) {
            FuzzCheck(bytes[i] == data[i], "18 bytes read and written back changed");
        }
        (void)name.DecodesCleanly();
    }

    const std::uint8_t* before = size >= kNameSize ? data : nullptr;
    CheckText(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
              before);
    std::vector<char16_t> units(size / 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    CheckText(QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())), before);
    return 0;
}
