// The numeric input of the editors: TextToInt16 never crashes on any text,
// and on texts of plain ASCII it gives what a separate reference reading
// gives (the same texts refused, the same values otherwise). A text written
// with full-width digits, signs, point and ideographic spaces reads as its
// ASCII form, and every 16-bit value reads back from its display text.
#include "FuzzCheck.h"
#include "input/NumericInput.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool AllDigits(std::string_view s) {
    return s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The reference: [blanks][sign]digits[.digits][blanks] with a digit on at
// least one side of the point, blanks being spaces and tabs. The fraction
// rounds by comparing its digits, as text, with "5"; a half goes to the even
// neighbour.
std::optional<std::int16_t> ReferenceValue(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    s = s.substr(first, s.find_last_not_of(" \t") - first + 1);
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const auto point = s.find('.');
    std::string_view whole = s.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? "" : s.substr(point + 1);
    if (!AllDigits(whole) || !AllDigits(fraction) || (whole.empty() && fraction.empty())) {
        return std::nullopt;
    }
    while (!whole.empty() && whole.front() == '0') {
        whole.remove_prefix(1);
    }
    if (whole.size() > 5) {
        return std::nullopt; // 100000 or more
    }
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.remove_suffix(1);
    }
    long value = whole.empty() ? 0 : std::stol(std::string(whole));
    const int half = fraction.empty() ? -1 : fraction.compare("5");
    if (half > 0 || (half == 0 && value % 2 == 1)) {
        ++value;
    }
    if (negative) {
        value = -value;
    }
    if (value < -32768 || value > 32767) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

// The text with full-width digits, signs and point, and ideographic spaces.
QString FullWidth(std::string_view s) {
    QString out;
    for (const char c : s) {
        if (c >= '0' && c <= '9') {
            out.append(QChar(static_cast<char16_t>(u'０' + (c - '0'))));
        } else if (c == '-') {
            out.append(QChar(u'－'));
        } else if (c == '+') {
            out.append(QChar(u'＋'));
        } else if (c == '.') {
            out.append(QChar(u'．'));
        } else if (c == ' ') {
            out.append(QChar(u'\u3000'));
        } else {
            out.append(QLatin1Char(c));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* chars = reinterpret_cast<const char*>(data);
    (void)Input::TextToInt16(QString::fromUtf8(chars, static_cast<qsizetype>(size)));
    std::vector<char16_t> units(size / 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    (void)Input::TextToInt16(
        QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())));

    const std::string_view text(chars, size);
    bool ascii = true;
    for (const char c : text) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    if (ascii) {
        const auto value =
            Input::TextToInt16(QString::fromLatin1(chars, static_cast<qsizetype>(size)));
        FuzzCheck(value == ReferenceValue(text), "differs from the reference reading");
        FuzzCheck(Input::TextToInt16(FullWidth(text)) == value,
                  "the full-width form reads differently");
    }

    if (size >= 2) {
        const auto v = static_cast<std::int16_t>(data[0] | (data[1] << 8));
        FuzzCheck(Input::TextToInt16(Input::NumberText(v)) == v,
                  "a value does not read back from its display text");
    }
    return 0;
}
