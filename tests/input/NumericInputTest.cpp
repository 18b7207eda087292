// The text boxes' numbers: what converts to which 16-bit value, what fails,
// and how numbers are shown.
#include "input/NumericInput.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>

namespace {

// One conversion to check: a text and the value it must give. Value keeps an expected 0 apart from
// an expected failure, so "-0" with 0 and "" with none are different demands.
struct Case {
    // Must end in a null, because fromUtf16 is called without a length and reads up to the
    // terminator.
    const char16_t* Text;
    std::optional<int> Value; // none: a conversion error
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be printed as raw bytes instead of its text.
void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << QString::fromUtf16(c.Text).toStdString() << '"';
}

// Each INSTANTIATE_TEST_SUITE_P below runs the one test body once per Case, and the group's first
// argument becomes the prefix of the test names.
class Converts : public ::testing::TestWithParam<Case> {};

TEST_P(Converts, ToTheExpectedValueOrFails) {
    const Case& c = GetParam();
    const auto result = Input::TextToInt16(QString::fromUtf16(c.Text));
    // Tests whether a value is expected, not whether it is nonzero: Case{u"0", 0} takes this
    // branch.
    if (c.Value) {
        // ASSERT, not EXPECT, ends the test here, so the next line never dereferences an empty
        // result.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, *c.Value);
    } else {
        // The message is built only when the expectation fails, which is when result holds a value
        // to print.
        EXPECT_FALSE(result.has_value()) << "gave " << *result;
    }
}

INSTANTIATE_TEST_SUITE_P(PlainNumbers, Converts,
                         ::testing::Values(Case{u"0", 0}, Case{u"7", 7}, Case{u"-5", -5},
                                           Case{u"+12", 12}, Case{u"007", 7}, Case{u"-0", 0},
                                           Case{u"32767", 32767}, Case{u"-32768", -32768},
                                           Case{u"000000000000000000000032767", 32767}));

// Spaces, tabs and the ideographic space U+3000 are dropped at both ends, in any mix. Blanks
// between characters fail, as does a no-break space U+00A0 even at the start.
INSTANTIATE_TEST_SUITE_P(
    Blanks, Converts,
    ::testing::Values(Case{u"  42", 42}, Case{u"42  ", 42}, Case{u"\t-3\t", -3},
                      Case{u"\u3000"
                           u"15\u3000",
                           15},
                      Case{u" \u3000\t+8 ", 8}, Case{u"", std::nullopt}, Case{u"   ", std::nullopt},
                      Case{u"\u3000", std::nullopt}, Case{u"1 000", std::nullopt},
                      Case{u"- 5", std::nullopt}, Case{u"5 .5", std::nullopt},
                      Case{u"\u00a0"
                           u"5",
                           std::nullopt}));

// Rounding goes to the nearest integer and an exact half to the even neighbour: 12.5 gives 12,
// 13.5 gives 14, -3.5 gives -4. Late digits still decide, so 12.5000000001 is above the half and
// gives 13. Digits may be absent on one side of the point, not on both.
INSTANTIATE_TEST_SUITE_P(Fractions, Converts,
                         ::testing::Values(Case{u"12.5", 12}, Case{u"13.5", 14}, Case{u"-2.5", -2},
                                           Case{u"-3.5", -4}, Case{u"0.5", 0}, Case{u"1.5", 2},
                                           Case{u"-0.5", 0}, Case{u"12.4999999999", 12},
                                           Case{u"12.5000000001", 13},
                                           Case{u"12.50000000000000000000", 12}, Case{u"12.6", 13},
                                           Case{u"-12.6", -13}, Case{u"12.", 12}, Case{u".5", 0},
                                           Case{u".6", 1}, Case{u"-.7", -1}, Case{u"+.5", 0},
                                           Case{u"12.0", 12}, Case{u".", std::nullopt},
                                           Case{u"-.", std::nullopt}, Case{u"1.2.3", std::nullopt},
                                           Case{u"12..5", std::nullopt}));

// The range applies to the rounded value. 32767.5 ties between 32767 and 32768, goes to the even
// 32768 and fails, while -32768.5 goes to the even -32768 and fits.
INSTANTIATE_TEST_SUITE_P(
    RangeEdges, Converts,
    ::testing::Values(Case{u"32768", std::nullopt}, Case{u"-32769", std::nullopt},
                      Case{u"32767.4", 32767}, Case{u"32767.5", std::nullopt},
                      Case{u"32766.5", 32766}, Case{u"-32768.4", -32768}, Case{u"-32768.5", -32768},
                      Case{u"-32768.6", std::nullopt}, Case{u"-32767.5", -32768},
                      Case{u"99999", std::nullopt},
                      Case{u"123456789012345678901234567890", std::nullopt},
                      Case{u"-123456789012345678901234567890.5", std::nullopt}));

// Full-width and ASCII characters may mix in one number: "1３．5" reads as 13.5 and rounds to 14.
// The minus sign U+2212 counts as a minus too.
INSTANTIATE_TEST_SUITE_P(FullWidthForms, Converts,
                         ::testing::Values(Case{u"１２３", 123}, Case{u"－４５", -45},
                                           Case{u"＋６", 6},
                                           Case{u"\u2212"
                                                u"7",
                                                -7},
                                           Case{u"１２．５", 12}, Case{u"１3．5", 14},
                                           Case{u"\u3000３０００１\u3000", 30001},
                                           Case{u"－－１", std::nullopt},
                                           Case{u"１，０００", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(NotNumbers, Converts,
                         ::testing::Values(Case{u"abc", std::nullopt}, Case{u"12a", std::nullopt},
                                           Case{u"a12", std::nullopt}, Case{u"1e3", std::nullopt},
                                           Case{u"0x10", std::nullopt},
                                           Case{u"1,000", std::nullopt},
                                           Case{u"1_000", std::nullopt}, Case{u"--1", std::nullopt},
                                           Case{u"+-1", std::nullopt}, Case{u"-", std::nullopt},
                                           Case{u"+", std::nullopt}, Case{u"1-", std::nullopt},
                                           Case{u"5%", std::nullopt}, Case{u"百", std::nullopt}));

// Numbers are shown without group separators, which TextToInt16 would refuse, as "1,000" above
// shows.
TEST(NumberText, PlainDecimalWithMinusSign) {
    EXPECT_EQ(Input::NumberText(0), QStringLiteral("0"));
    EXPECT_EQ(Input::NumberText(30001), QStringLiteral("30001"));
    EXPECT_EQ(Input::NumberText(-5), QStringLiteral("-5"));
    EXPECT_EQ(Input::NumberText(-32768), QStringLiteral("-32768"));
    EXPECT_EQ(Input::NumberText(255), QStringLiteral("255"));
}

TEST(NumberText, ReadsBackAsTheSameValue) {
    for (int value : {-32768, -1, 0, 1, 9999, 32767}) {
        // Compares the optional itself with the int: an empty one equals no number, so a failed
        // conversion fails the test without being dereferenced.
        EXPECT_EQ(Input::TextToInt16(Input::NumberText(value)), value);
    }
}

} // namespace
