// Numbers typed into the editors' text boxes, and numbers as the screens show
// them.
#include "input/NumericInput.h"

#include <QStringView>

namespace {

// The full-width digits, signs and point read as their ASCII forms; every
// other character unchanged.
char16_t AsciiForm(char16_t c) {
    if (c >= u'０' && c <= u'９') {
        return static_cast<char16_t>(u'0' + (c - u'０'));
    }
    switch (c) {
    case u'－': // U+FF0D
    case u'−':  // U+2212 minus sign
        return u'-';
    case u'＋':
        return u'+';
    case u'．':
        return u'.';
    default:
        return c;
    }
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

namespace Input {

std::optional<std::int16_t> TextToInt16(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        s.append(QChar(AsciiForm(c.unicode())));
    }

    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && IsBlank(s[begin].unicode())) {
        ++begin;
    }
    while (end > begin && IsBlank(s[end - 1].unicode())) {
        --end;
    }
    const QStringView number = QStringView(s).mid(begin, end - begin);

    qsizetype i = 0;
    bool negative = false;
    if (i < number.size() && (number[i] == u'-' || number[i] == u'+')) {
        negative = number[i] == u'-';
        ++i;
    }
    const qsizetype intBegin = i;
    while (i < number.size() && IsDigit(number[i].unicode())) {
        ++i;
    }
    const QStringView intDigits = number.mid(intBegin, i - intBegin);
    QStringView fracDigits;
    if (i < number.size() && number[i] == u'.') {
        ++i;
        const qsizetype fracBegin = i;
        while (i < number.size() && IsDigit(number[i].unicode())) {
            ++i;
        }
        fracDigits = number.mid(fracBegin, i - fracBegin);
    }
    // Something other than digits and one point after the sign, or no digit
    // at all ("", "+", ".", "-.").
    if (i != number.size() || (intDigits.isEmpty() && fracDigits.isEmpty())) {
        return std::nullopt;
    }

    // The whole part, read digit by digit; once it is beyond 32768 the number
    // is out of range whatever its fraction, so the reading stops there and a
    // string of any length cannot overflow.
    constexpr long kBeyondRange = 32769;
    long magnitude = 0;
    for (const QChar d : intDigits) {
        magnitude = magnitude * 10 + (d.unicode() - u'0');
        if (magnitude >= kBeyondRange) {
            return std::nullopt;
        }
    }

    // Rounding on the decimal digits: above a half goes up, below stays, an
    // exact half goes to the even neighbour. The sign does not matter here:
    // halves to even is symmetric around zero.
    if (!fracDigits.isEmpty()) {
        const int first = fracDigits[0].unicode() - u'0';
        bool restNonZero = false;
        for (const QChar d : fracDigits.mid(1)) {
            restNonZero = restNonZero || d != u'0';
        }
        const bool up = first > 5 || (first == 5 && (restNonZero || magnitude % 2 == 1));
        if (up) {
            ++magnitude;
        }
    }

    const long value = negative ? -magnitude : magnitude;
    if (value < -32768 || value > 32767) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

QString NumberText(int value) {
    return QString::number(value);
}

} // namespace Input

namespace Input {

std::int16_t NumberRule::Clamp(std::int16_t value) const {
    if (value > Max) {
        return Above;
    }
    return value < Min ? Min : value;
}

std::int16_t ClampItemCount(std::int16_t value) {
    return kItemCountRule.Clamp(value);
}

std::int16_t ClampAp(std::int16_t value) {
    return kApRule.Clamp(value);
}

std::int16_t ClampExp(std::int16_t value) {
    return kExpRule.Clamp(value);
}

} // namespace Input
