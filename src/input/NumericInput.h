// The editors' numbers: the text of a number box read as a 16-bit value, the
// clamps of the number boxes, and numbers as the screens show them. Qt Core
// only: the screens, vormel-save's edits, the table of editable fields and the
// fuzz target take it alike.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace Input {

// The text of a number box as a signed 16-bit integer: blanks around it are
// ignored, a sign may lead, a decimal fraction rounds to the nearest integer
// with halves to the even neighbour. Full-width digits, sign and point are
// read as their ASCII forms. None for an empty text, a text that is no
// number, digit grouping, or a value outside -32768..32767.
std::optional<std::int16_t> TextToInt16(const QString& text);

// The rule of one kind of number box: a value in Min..Max is stored as typed,
// one above Max becomes Above, one below Min becomes Min.
struct NumberRule {
    std::int16_t Min;
    std::int16_t Max;
    std::int16_t Above;

    bool Keeps(int value) const { return value >= Min && value <= Max; }
    std::int16_t Clamp(std::int16_t value) const;
};

// An item count above 30001 becomes 30000 (30001 itself is kept), an AP above
// 10000 becomes 9999 (10000 itself is kept), an EXP above 1999 becomes 1999;
// each below 0 becomes 0.
inline constexpr NumberRule kItemCountRule{0, 30001, 30000};
inline constexpr NumberRule kApRule{0, 10000, 9999};
inline constexpr NumberRule kExpRule{0, 1999, 1999};

// The clamps of the editors' number boxes, by the rules above.
std::int16_t ClampItemCount(std::int16_t value);
std::int16_t ClampAp(std::int16_t value);
std::int16_t ClampExp(std::int16_t value);

// A number as the screens show it: plain decimal, a minus sign when negative.
QString NumberText(int value);

} // namespace Input
