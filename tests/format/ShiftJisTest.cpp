#include "format/ShiftJis.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <vector>

TEST(ShiftJis, DecodesSingleAndDoubleByteCharacters) {
    const QByteArray bytes("\x41\xB1\x82\xA0\x88\x9F", 6); // A, half-width ｱ, あ, 亜
    bool clean = false;
    EXPECT_EQ(ShiftJis::Decode(bytes, &clean), QStringLiteral("Aｱあ亜"));
    EXPECT_TRUE(clean);
}

TEST(ShiftJis, MarksBytesThatAreNoCharacter) {
    struct Case {
        QByteArray Bytes;
        QString Text;
    };
    const Case cases[] = {
        {QByteArray("\x80", 1), QStringLiteral("\uFFFD")},
        {QByteArray("\xA0", 1), QStringLiteral("\uFFFD")},
        {QByteArray("\xFF", 1), QStringLiteral("\uFFFD")},
        {QByteArray("\x82", 1), QStringLiteral("\uFFFD")},      // lead byte at the end
        {QByteArray("\x82\x20", 2), QStringLiteral("\uFFFD ")}, // lead byte, no trail
        {QByteArray("\x85\x40", 2), QStringLiteral("\uFFFD@")}, // pair with no character
    };
    for (const auto& c : cases) {
        bool clean = true;
        EXPECT_EQ(ShiftJis::Decode(c.Bytes, &clean), c.Text) << c.Bytes.toHex().constData();
        EXPECT_FALSE(clean) << c.Bytes.toHex().constData();
    }
}

TEST(ShiftJis, EncodesWithTheWindowsPreferenceForDoubledCharacters) {
    // ED 40 (NEC-selected IBM extension) decodes to U+7E8A, which Windows
    // encodes as the IBM extension FA 5C.
    const QString c = ShiftJis::Decode(QByteArray("\xED\x40", 2));
    EXPECT_EQ(c, QString(QChar(0x7E8A)));
    EXPECT_EQ(ShiftJis::Encode(c), QByteArray("\xFA\x5C", 2));
    EXPECT_EQ(ShiftJis::Encode(QStringLiteral("≒")), QByteArray("\x81\xE0", 2));
    EXPECT_EQ(ShiftJis::Encode(QStringLiteral("ｱA")), QByteArray("\xB1\x41", 2));
}

TEST(ShiftJis, FindsEveryCharacterWithoutACodePage932FormOnce) {
    struct Case {
        QString Text;
        std::vector<char32_t> Found;
    };
    const Case cases[] = {
        {QStringLiteral("第一小隊"), {}},
        {QString(), {}},
        {QStringLiteral("A한B"), {0xD55C}},
        {QStringLiteral("隊😀"), {0x1F600}},
        // Each character once, in the order of its first appearance; a pair
        // of surrogates is one character, a lone half one of its own.
        {QStringLiteral("한A😀한Bア😀"), {0xD55C, 0x1F600}},
        {QString(QChar(0xD800)) + QStringLiteral("隊") + QChar(0xDC00), {0xD800, 0xDC00}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShiftJis::Unencodable(c.Text), c.Found) << c.Text.toStdString();
    }
    EXPECT_EQ(ShiftJis::Encode(QStringLiteral("A한")), QByteArray("A?"));
}

// Input methods on other systems type these for the table's own characters;
// they encode as Windows encodes them, and read back as the table's.
TEST(ShiftJis, EncodesInputMethodCharactersAsTheGamesPlatformDoes) {
    struct Case {
        char16_t Typed;
        QByteArray Bytes;
        char16_t ReadBack;
    };
    const Case cases[] = {
        {0x301C, QByteArray("\x81\x60", 2), 0xFF5E}, // wave dash
        {0x2016, QByteArray("\x81\x61", 2), 0x2225}, // double vertical line
        {0x2212, QByteArray("\x81\x7C", 2), 0xFF0D}, // minus sign
        {0x00A2, QByteArray("\x81\x91", 2), 0xFFE0}, // cent sign
        {0x00A3, QByteArray("\x81\x92", 2), 0xFFE1}, // pound sign
        {0x00AC, QByteArray("\x81\xCA", 2), 0xFFE2}, // not sign
    };
    for (const Case& c : cases) {
        const QString typed(QChar(c.Typed));
        SCOPED_TRACE(QString::number(c.Typed, 16).toStdString());
        EXPECT_TRUE(ShiftJis::Unencodable(typed).empty());
        EXPECT_EQ(ShiftJis::Encode(typed), c.Bytes);
        EXPECT_EQ(ShiftJis::Decode(c.Bytes), QString(QChar(c.ReadBack)));
        EXPECT_EQ(ShiftJis::Encode(QString(QChar(c.ReadBack))), c.Bytes);
    }
}

// Every pair of bytes: a pair that is a character decodes to it alone, any
// other pair as its two bytes one by one; a single byte is ASCII, a
// half-width katakana or no character. Clean exactly when nothing was
// replaced.
TEST(ShiftJis, DecodesEveryPairOfBytesAsACharacterOrAsTwoBytes) {
    const auto decode = [](std::initializer_list<std::uint8_t> bytes, bool& clean) {
        return ShiftJis::Decode(std::data(bytes), bytes.size(), &clean);
    };
    QString single[256];
    for (int a = 0; a < 256; ++a) {
        bool clean = false;
        single[a] = decode({static_cast<std::uint8_t>(a)}, clean);
        const char16_t expected = a < 0x80                 ? char16_t(a)
                                  : a >= 0xA1 && a <= 0xDF ? char16_t(0xFF61 + (a - 0xA1))
                                                           : char16_t(0xFFFD);
        ASSERT_EQ(single[a], QString(QChar(expected))) << a;
        EXPECT_EQ(clean, expected != 0xFFFD) << a;
    }
    int characters = 0;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            bool clean = false;
            const QString text =
                decode({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)}, clean);
            const bool pair = text.size() == 1;
            characters += pair ? 1 : 0;
            if (pair) {
                EXPECT_TRUE(ShiftJis::IsLeadByte(static_cast<std::uint8_t>(a))) << a << ' ' << b;
                EXPECT_NE(text[0], QChar(0xFFFD)) << a << ' ' << b;
                // Encoded again to a pair of the same character (the one
                // Windows prefers where two pairs have it).
                const std::optional<QByteArray> again = ShiftJis::EncodeChar(text[0]);
                ASSERT_TRUE(again.has_value()) << a << ' ' << b;
                EXPECT_EQ(ShiftJis::Decode(*again), text) << a << ' ' << b;
            } else {
                ASSERT_EQ(text, single[a] + single[b]) << a << ' ' << b;
            }
            EXPECT_EQ(clean, !text.contains(QChar(0xFFFD))) << a << ' ' << b;
        }
    }
    EXPECT_EQ(characters, 9604); // the double-byte characters of the table, user-defined ones too
}
