// Form3, the item counts: what "数値変更" stores, where an apply pass stops,
// the clamps, "戻る", focus, and the counts' way into the file.
#include "screens/Form3.h"

#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "screens/LoadedSave.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <gtest/gtest.h>

namespace {

// Box i belongs to item count i, so the tests can loop over both with one index from 0 to 4.
const std::array<QString, 5> kBoxes = {QStringLiteral("Text1"), QStringLiteral("Text2"),
                                       QStringLiteral("Text3"), QStringLiteral("Text4"),
                                       QStringLiteral("Text5")};

class Form3Test : public ::testing::Test {
protected:
    // LoadedSave is shared by all tests, so each starts from a new one. It must be filled before a
    // Form3 is made, because the form reads the counts when it is built. The five values differ,
    // so mixed-up boxes show, and -7 lies below what an apply would store.
    void SetUp() override {
        ScreenTest::Reset();
        LoadedSave = OpenSave{};
        LoadedSave.Data.ItemCounts = {11, 22, 33, 44, -7};
    }

    QLineEdit* Box(QWidget* form, int i) { return ScreenTest::Find<QLineEdit>(form, kBoxes[i]); }
    void Apply(QWidget* form) {
        ScreenTest::Find<QPushButton>(form, QStringLiteral("Command2"))->click();
    }

    std::array<QString, 5> Texts(QWidget* form) {
        std::array<QString, 5> texts;
        for (int i = 0; i < 5; ++i) {
            texts[i] = Box(form, i)->text();
        }
        return texts;
    }
};

using Counts = std::array<std::int16_t, 5>;
using Texts5 = std::array<QString, 5>;

TEST_F(Form3Test, OpensWithTheStoredCountsAndTheFocusOnBack) {
    Form3 form;
    EXPECT_EQ(form.objectName(), QStringLiteral("Form3"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("アイテム数変更フォーム"));
    EXPECT_EQ(form.size(), QSize(307, 279));
    // The inner brackets keep the commas of the brace list from splitting the macro's arguments.
    // The -7 appears as stored: showing a count does not clamp it.
    EXPECT_EQ(Texts(&form), (Texts5{"11", "22", "33", "44", "-7"}));
    EXPECT_TRUE(Box(&form, 0)->alignment() & Qt::AlignRight);
    EXPECT_FALSE(Box(&form, 1)->alignment() & Qt::AlignRight);

    form.show();
    // The application has a focus widget only while one of its windows is active, so the check has
    // to wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), ScreenTest::Find(&form, QStringLiteral("Command1")));
    // Tab visits the boxes in count order, then "数値変更", then back to "戻る".
    const QStringList order = {"Text1", "Text2", "Text3", "Text4", "Text5", "Command2", "Command1"};
    ScreenTest::ExpectTabVisits(order);
}

TEST_F(Form3Test, ApplyStoresEachBoxAsItsOwnCount) {
    Form3 form;
    const Texts5 typed = {"101", "202", "303", "404", "505"};
    for (int i = 0; i < 5; ++i) {
        Box(&form, i)->setText(typed[i]);
    }
    Apply(&form);
    EXPECT_EQ(LoadedSave.Data.ItemCounts, (Counts{101, 202, 303, 404, 505}));
    EXPECT_EQ(Texts(&form), typed);
}

TEST_F(Form3Test, TypedKeysAreWhatIsStored) {
    Form3 form;
    QLineEdit* box = Box(&form, 1);
    box->clear();
    // Real key presses go through the input handling of the box, which setText would bypass. The
    // box is cleared first, or the keys would be added to the stored "22". The blanks around the
    // number are accepted and vanish when the stored value is shown again.
    QTest::keyClicks(box, QStringLiteral(" 1234 "));
    Apply(&form);
    EXPECT_EQ(LoadedSave.Data.ItemCounts[1], 1234);
    EXPECT_EQ(box->text(), QStringLiteral("1234"));
}

struct ClampCase {
    const char* Text;
    std::int16_t Stored;
};

// GoogleTest calls PrintTo to name the case in a failure, where it would otherwise print the raw
// bytes of the struct.
void PrintTo(const ClampCase& c, std::ostream* os) {
    *os << '"' << c.Text << "\" -> " << c.Stored;
}

class Form3Clamp : public Form3Test, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(Form3Clamp, StoresTheClampedValueAndShowsIt) {
    const ClampCase& c = GetParam();
    // The same text is tried in each box with a new form, so the clamp is shown to hold for all
    // five counts.
    for (int i = 0; i < 5; ++i) {
        Form3 form;
        Box(&form, i)->setText(QString::fromUtf8(c.Text));
        Apply(&form);
        EXPECT_EQ(LoadedSave.Data.ItemCounts[i], c.Stored) << "count " << i + 1;
        EXPECT_EQ(Box(&form, i)->text(), QString::number(c.Stored));
    }
}

// Fractions are rounded first, halves to the even neighbour: 12.5 gives 12 and 13.5 gives 14. Then
// the limits apply: negative values become 0, and values above 30001 become 30000, while 30001
// itself stays. So 30001.4 rounds to 30001 and is kept, but 30001.5 rounds to 30002 and ends as
// 30000.
INSTANTIATE_TEST_SUITE_P(Edges, Form3Clamp,
                         ::testing::Values(ClampCase{"30001", 30001}, ClampCase{"30000", 30000},
                                           ClampCase{"30002", 30000}, ClampCase{"32767", 30000},
                                           ClampCase{"30001.5", 30000}, ClampCase{"30001.4", 30001},
                                           ClampCase{"0", 0}, ClampCase{"-0.5", 0},
                                           ClampCase{"-1", 0}, ClampCase{"-5", 0},
                                           ClampCase{"-32768", 0}, ClampCase{"12.5", 12},
                                           ClampCase{"13.5", 14}));

// BadBox counts from 0; only the printed text counts from 1.
struct StopCase {
    int BadBox;
    const char* Text;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << "box " << c.BadBox + 1 << " \"" << c.Text << '"';
}

class Form3Stop : public Form3Test, public ::testing::WithParamInterface<StopCase> {};

// After a text that does not convert, the counts before it hold their new
// values, it and those after it keep theirs, and every box shows the stored
// count: the bad text and the texts after it are gone.
TEST_P(Form3Stop, KeepsWhatWasStoredBeforeTheBadBox) {
    const StopCase& c = GetParam();
    Form3 form;
    const Counts before = LoadedSave.Data.ItemCounts;
    for (int i = 0; i < 5; ++i) {
        Box(&form, i)->setText(QString::number(1000 + i));
    }
    Box(&form, c.BadBox)->setText(QString::fromUtf8(c.Text));
    Apply(&form);

    // With the bad text in box 2, for example, the counts end as 1000, 1001, 33, 44 and -7. The
    // last count is not reached in any of the cases, so its -7 is not clamped to 0 either.
    Counts expected = before;
    for (int i = 0; i < c.BadBox; ++i) {
        expected[i] = static_cast<std::int16_t>(1000 + i);
    }
    EXPECT_EQ(LoadedSave.Data.ItemCounts, expected);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Box(&form, i)->text(), QString::number(expected[i])) << "box " << i + 1;
    }
    // The pass stops silently: neither Form5 nor a message appears.
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
    EXPECT_TRUE(ScreenTest::Messages.isEmpty());
}

// 32768 and -32769 are the first values beyond 16 bits. They stop the pass, whereas 32767 still
// converts and is clamped. An empty text, a thousands comma and an exponent do not convert either.
INSTANTIATE_TEST_SUITE_P(Errors, Form3Stop,
                         ::testing::Values(StopCase{0, "abc"}, StopCase{1, "32768"},
                                           StopCase{2, ""}, StopCase{2, "-32769"},
                                           StopCase{3, "1,000"}, StopCase{4, "1e3"}));

TEST_F(Form3Test, BackStoresNothing) {
    Form3 form;
    // The form has to be shown first, or it would count as not visible whatever the button does.
    form.show();
    for (int i = 0; i < 5; ++i) {
        Box(&form, i)->setText(QStringLiteral("500"));
    }
    ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command1"))->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(LoadedSave.Data.ItemCounts, (Counts{11, 22, 33, 44, -7}));
}

TEST_F(Form3Test, ANewVisitShowsTheCountsStoredByTheLastOne) {
    {
        Form3 form;
        Box(&form, 4)->setText(QStringLiteral("77"));
        Apply(&form);
    }
    Form3 again;
    EXPECT_EQ(Box(&again, 4)->text(), QStringLiteral("77"));
}

TEST_F(Form3Test, AppliedCountsReachTheFileAtTheirOffsets) {
    QByteArray image = Fixture::PatternImage();
    // Patched before the file is made, so that the 5 shown in the first box has to come from this
    // offset.
    WriteS16Le(image, 26819, 5);
    const Fixture::TempSave file(image);
    Fixture::LoadImage(LoadedSave, file);

    Form3 form;
    EXPECT_EQ(Box(&form, 0)->text(), QStringLiteral("5"));
    // Includes the clamps: 30002 is stored as 30000 and -3 as 0. 258 consists of two different
    // bytes, 1 and 2, so swapped bytes would read back as 513.
    const Texts5 typed = {"1", "30001", "30002", "-3", "258"};
    for (int i = 0; i < 5; ++i) {
        Box(&form, i)->setText(typed[i]);
    }
    Apply(&form);
    // WriteSave returns a value only when it fails, so an empty result means that the file was
    // written.
    ASSERT_FALSE(WriteSave(LoadedSave).has_value());

    const QByteArray written = file.Read();
    ASSERT_EQ(written.size(), image.size());
    const std::array<std::int16_t, 5> expected = {1, 30001, 30000, 0, 258};
    for (int i = 0; i < 5; ++i) {
        // Each count takes two bytes, so count 4 is at 26819 + 8 = 26827.
        EXPECT_EQ(ReadS16Le(written, 26819 + 2 * static_cast<std::size_t>(i)), expected[i]);
    }
    // Nothing before the counts changed.
    EXPECT_EQ(written.left(26819), image.left(26819));
}

} // namespace
