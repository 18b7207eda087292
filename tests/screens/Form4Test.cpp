// Form4, the MS data: showing a record, empty slots, the arrows, the apply
// pass with its clamps and stops, alias codes, unknown codes, "戻る", and the
// values' way into the file.
#include "screens/Form4.h"

#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "catalogues/UnitTypeCatalogue.h"
#include "screens/LoadedSave.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace ScreenTest;

namespace {

// Takes a position in the catalogue, not a type code. The two drift apart further on: position 9
// has code 10 and position 74 has code 90.
QString NameAt(int position) {
    return UnitTypeAt(position).Name.toString();
}

// One MS record of LoadedSave.
void PutMs(int n, std::uint8_t platoonNo, std::uint8_t regNo, std::uint8_t unitType,
           std::int16_t ap, std::int16_t exp) {
    // The table holds one array per field, so a record is the same index n in all five arrays.
    LoadedSave.Data.Ms.PlatoonNo[n] = platoonNo;
    LoadedSave.Data.Ms.RegNo[n] = regNo;
    LoadedSave.Data.Ms.UnitType[n] = unitType;
    LoadedSave.Data.Ms.Ap[n] = ap;
    LoadedSave.Data.Ms.Exp[n] = exp;
}

class Form4Test : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenTest::Reset();
        LoadedSave = OpenSave{};
        // Any value but 0 will do: it lets the opening test see that the form sets the cursor back
        // to record 0.
        LoadedSave.Data.RecordCursor = 42;
        for (int n = 0; n < SaveLayout::kMsCount; ++n) {
            // Every record gets a known type code first, so stepping through all of them brings up
            // no error. The records set after the loop are the special cases.
            PutMs(n, 1, static_cast<std::uint8_t>(n), 0, 10, 20);
        }
        PutMs(0, 3, 12, 5, 100, 50);
        PutMs(1, 255, 0, 255, 7, 8);      // empty slot, no platoon
        PutMs(2, 0, 44, 40, -3, 1999);    // platoon 0
        PutMs(209, 9, 209, 90, 300, 400); // code 90: the last position
    }

    QString Text(QWidget* form, const char* name) {
        // The kind of control is found by trying: number box, then type list, then label. The
        // tests can so read any control by its name alone.
        if (auto* box = qobject_cast<QLineEdit*>(Get(form, name))) {
            return box->text();
        }
        if (auto* combo = qobject_cast<QComboBox*>(Get(form, name))) {
            return combo->currentText();
        }
        return Get<QLabel>(form, name)->text();
    }
    void Apply(QWidget* form) { Click(form, "Command1"); }
};

TEST_F(Form4Test, OpensOnRecordZeroWithEveryTypeListedAndTheFocusOnApply) {
    Form4 form;
    EXPECT_EQ(form.objectName(), QStringLiteral("Form4"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ＭＳデータ変更"));
    EXPECT_EQ(form.size(), QSize(307, 267));
    // The cursor stood at 42 before the form was built, so opening always starts at the first
    // record.
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 0);

    auto* combo = Get<QComboBox>(&form, "Combo1");
    EXPECT_TRUE(combo->isEditable());
    // Checked before the loop because itemText() needs valid positions. List row and catalogue
    // position are the same number, which the tests rely on when they pick a type with
    // setCurrentIndex.
    ASSERT_EQ(combo->count(), 75);
    for (int i = 0; i < 75; ++i) {
        EXPECT_EQ(combo->itemText(i), NameAt(i)) << "position " << i;
    }

    EXPECT_TRUE(EditControlsShown(&form));
    EXPECT_EQ(Text(&form, "Label1"), QStringLiteral("3"));
    EXPECT_EQ(Text(&form, "Label2"), QStringLiteral("12"));
    EXPECT_EQ(Text(&form, "Combo1"), NameAt(5));
    EXPECT_EQ(Text(&form, "Text1"), QStringLiteral("100"));
    EXPECT_EQ(Text(&form, "Text2"), QStringLiteral("50"));
    EXPECT_TRUE(Get<QLineEdit>(&form, "Text1")->alignment() & Qt::AlignRight);
    EXPECT_TRUE(Get<QLabel>(&form, "Label1")->alignment() & Qt::AlignRight);
    EXPECT_TRUE(Get<QLabel>(&form, "Label2")->alignment() & Qt::AlignRight);
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), Get(&form, "Command1"));
}

TEST_F(Form4Test, TabVisitsTheControlsInTheirOrder) {
    Form4 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const QStringList order = {"Combo1", "Command2", "Command3", "Command4",
                               "Text1",  "Text2",    "Command1"};
    ScreenTest::ExpectTabVisits(order);
}

// A number box shows its text from the first character, filled or taken by
// Tab: "-32768" keeps its sign in view.
TEST_F(Form4Test, NumberBoxesShowTheStartOfTheirText) {
    // The longest texts a box can get are negative ones. QLineEdit puts the cursor at the end on
    // setText and on selecting all, which would scroll the sign out of a narrow box, so position 0
    // has to be set on purpose.
    PutMs(0, 3, 12, 5, -32768, -1999);
    Form4 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (const char* name : {"Text1", "Text2"}) {
        EXPECT_EQ(Get<QLineEdit>(&form, name)->cursorPosition(), 0) << name;
    }
    // The list ends at Text1, so the focus rests there for the two checks that follow.
    ScreenTest::ExpectTabVisits({"Combo1", "Command2", "Command3", "Command4", "Text1"});
    EXPECT_EQ(Get<QLineEdit>(&form, "Text1")->cursorPosition(), 0);
    // All of the text is selected although the cursor is at its start, so typing still replaces
    // the whole number.
    EXPECT_EQ(Get<QLineEdit>(&form, "Text1")->selectedText(), QStringLiteral("-32768"));
}

TEST_F(Form4Test, AnEmptySlotAtOpeningHidesTheEditControlsWithoutAnError) {
    // Type 255 is what makes the slot empty; platoon 255 is shown as "未編成". The registration
    // number 77 is shown even so.
    PutMs(0, 255, 77, 255, 1, 2);
    Form4 form;
    EXPECT_FALSE(EditControlsShown(&form));
    EXPECT_FALSE(Get(&form, "Command1")->isHidden());
    EXPECT_EQ(Text(&form, "Label1"), QStringLiteral("未編成"));
    EXPECT_EQ(Text(&form, "Label2"), QStringLiteral("77"));
    // No record with a type has been shown yet, so the list still has the text it was designed
    // with.
    EXPECT_EQ(Text(&form, "Combo1"), QStringLiteral("ＭＳ名の一覧"));
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
}

TEST_F(Form4Test, ApplyOnAnEmptySlotChangesAndShowsNothing) {
    Form4 form;
    Next(&form);
    ASSERT_EQ(LoadedSave.Data.RecordCursor, 1);
    EXPECT_FALSE(EditControlsShown(&form));
    // A copy of the whole table, since Apply would change the original that the checks compare
    // with.
    const MsTable before = LoadedSave.Data.Ms;
    // The hidden controls still take values from code. Were they applied, type and AP would
    // change, and "abc" would stop the pass at the EXP.
    Get<QComboBox>(&form, "Combo1")->setCurrentIndex(9);
    Get<QLineEdit>(&form, "Text1")->setText(QStringLiteral("555"));
    Get<QLineEdit>(&form, "Text2")->setText(QStringLiteral("abc"));
    Apply(&form);
    EXPECT_EQ(LoadedSave.Data.Ms.UnitType, before.UnitType);
    EXPECT_EQ(LoadedSave.Data.Ms.Ap, before.Ap);
    EXPECT_EQ(LoadedSave.Data.Ms.Exp, before.Exp);
    // The typed texts are still there, so apply left before showing the record again, which would
    // have replaced them with 7 and 8.
    EXPECT_EQ(Text(&form, "Text1"), QStringLiteral("555"));
    EXPECT_EQ(Text(&form, "Text2"), QStringLiteral("abc"));
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
}

TEST_F(Form4Test, SteppingShowsEachRecordAndTheEditControlsAgain) {
    Form4 form;
    Next(&form); // 1: empty, no platoon
    EXPECT_FALSE(EditControlsShown(&form));
    EXPECT_EQ(Text(&form, "Label1"), QStringLiteral("未編成"));
    EXPECT_EQ(Text(&form, "Label2"), QStringLiteral("0"));
    // The values of an empty slot are put in the boxes although these are hidden.
    EXPECT_EQ(Text(&form, "Text1"), QStringLiteral("7"));
    // The type list keeps the name of the record before.
    EXPECT_EQ(Text(&form, "Combo1"), NameAt(5));

    Next(&form); // 2: platoon 0
    EXPECT_TRUE(EditControlsShown(&form));
    // Platoon 0 is a number like any other; only 255 stands for no platoon.
    EXPECT_EQ(Text(&form, "Label1"), QStringLiteral("0"));
    EXPECT_EQ(Text(&form, "Label2"), QStringLiteral("44"));
    // Type code 40 is at position 37 of the list.
    EXPECT_EQ(Text(&form, "Combo1"), NameAt(37));
    EXPECT_EQ(Text(&form, "Text1"), QStringLiteral("-3"));
    EXPECT_EQ(Text(&form, "Text2"), QStringLiteral("1999"));

    Previous(&form);
    Previous(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 0);
    EXPECT_TRUE(EditControlsShown(&form));
    EXPECT_EQ(Text(&form, "Combo1"), NameAt(5));
}

TEST_F(Form4Test, TheArrowsStopAtBothEndsAndDropUnappliedInput) {
    Form4 form;
    Get<QComboBox>(&form, "Combo1")->setEditText(QStringLiteral("typed"));
    Get<QLineEdit>(&form, "Text1")->setText(QStringLiteral("999"));
    // The cursor is already at 0 and stays there, but the record is shown again, which replaces
    // the typed texts with the stored ones. The AP in memory was never touched.
    Previous(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 0);
    EXPECT_EQ(Text(&form, "Combo1"), NameAt(5));
    EXPECT_EQ(Text(&form, "Text1"), QStringLiteral("100"));
    EXPECT_EQ(LoadedSave.Data.Ms.Ap[0], 100);

    // 209 steps lead from record 0 to record 209, the last one. One more Next keeps the cursor
    // there and, as at the start, shows the record again, so the typed "1" goes back to 400.
    for (int i = 0; i < 209; ++i) {
        Next(&form);
    }
    ASSERT_EQ(LoadedSave.Data.RecordCursor, 209);
    Get<QLineEdit>(&form, "Text2")->setText(QStringLiteral("1"));
    Next(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 209);
    EXPECT_EQ(Text(&form, "Label2"), QStringLiteral("209"));
    EXPECT_EQ(Text(&form, "Combo1"), NameAt(74));
    EXPECT_EQ(Text(&form, "Text2"), QStringLiteral("400"));
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
}

TEST_F(Form4Test, ApplyStoresThePickedTypeAndBothValues) {
    Form4 form;
    Get<QComboBox>(&form, "Combo1")->setCurrentIndex(9); // code 10
    Get<QLineEdit>(&form, "Text1")->setText(QStringLiteral("1234"));
    Get<QLineEdit>(&form, "Text2")->setText(QStringLiteral("567"));
    Apply(&form);
    EXPECT_EQ(LoadedSave.Data.Ms.UnitType[0], 10);
    EXPECT_EQ(LoadedSave.Data.Ms.Ap[0], 1234);
    EXPECT_EQ(LoadedSave.Data.Ms.Exp[0], 567);
    EXPECT_EQ(Text(&form, "Combo1"), NameAt(9));
    // The other fields and records are untouched.
    EXPECT_EQ(LoadedSave.Data.Ms.PlatoonNo[0], 3);
    EXPECT_EQ(LoadedSave.Data.Ms.RegNo[0], 12);
    EXPECT_EQ(LoadedSave.Data.Ms.Ap[2], -3);
}

TEST_F(Form4Test, ATypedNameIsTakenAndATextThatIsNoNameKeepsTheType) {
    Form4 form;
    auto* combo = Get<QComboBox>(&form, "Combo1");
    // Position 66 has code 80. The name is set as text rather than picked, so apply has to find
    // the entry by comparing names.
    combo->setEditText(NameAt(66));
    Apply(&form);
    EXPECT_EQ(LoadedSave.Data.Ms.UnitType[0], 80);

    // A name with a trailing blank, or only part of a name, is no name.
    for (const QString& text : {NameAt(3) + QLatin1Char(' '), NameAt(3).left(4), QString()}) {
        combo->setEditText(text);
        Apply(&form);
        EXPECT_EQ(LoadedSave.Data.Ms.UnitType[0], 80) << text.toStdString();
        EXPECT_EQ(combo->currentText(), NameAt(66));
    }
}

class Form4ApFails : public Form4Test, public ::testing::WithParamInterface<const char*> {};

// An AP that does not convert: the picked type is stored, neither value is,
// and both boxes show the stored values.
TEST_P(Form4ApFails, KeepsApAndExpButStoresTheType) {
    Form4 form;
    // Apply works in the order type, AP, EXP and stops at the first value that does not convert.
    // The type 23 is stored by then, while the valid "77" for the EXP is never reached.
    Get<QComboBox>(&form, "Combo1")->setCurrentIndex(20); // code 23
    Get<QLineEdit>(&form, "Text1")->setText(QString::fromUtf8(GetParam()));
    Get<QLineEdit>(&form, "Text2")->setText(QStringLiteral("77"));
    Apply(&form);
    EXPECT_EQ(LoadedSave.Data.Ms.UnitType[0], 23);
    EXPECT_EQ(LoadedSave.Data.Ms.Ap[0], 100);
    EXPECT_EQ(LoadedSave.Data.Ms.Exp[0], 50);
    EXPECT_EQ(Text(&form, "Combo1"), NameAt(20));
    EXPECT_EQ(Text(&form, "Text1"), QStringLiteral("100"));
    EXPECT_EQ(Text(&form, "Text2"), QStringLiteral("50"));
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
}

// The first two are just beyond the signed 16-bit range; the others are no numbers, including "1
// 0" with a blank inside.
INSTANTIATE_TEST_SUITE_P(Texts, Form4ApFails,
                         ::testing::Values("32768", "-32769", "", "abc", "1 0"));

TEST_F(Form4Test, AnExpThatFailsKeepsTheExpOnly) {
    Form4 form;
    Get<QComboBox>(&form, "Combo1")->setCurrentIndex(1);
    // 12345 converts and is clamped to 9999. The AP is stored before the EXP fails, so unlike in
    // the test above only the EXP keeps its old value.
    Get<QLineEdit>(&form, "Text1")->setText(QStringLiteral("12345"));
    Get<QLineEdit>(&form, "Text2")->setText(QStringLiteral("x"));
    Apply(&form);
    EXPECT_EQ(LoadedSave.Data.Ms.UnitType[0], 1);
    EXPECT_EQ(LoadedSave.Data.Ms.Ap[0], 9999);
    EXPECT_EQ(LoadedSave.Data.Ms.Exp[0], 50);
    EXPECT_EQ(Text(&form, "Text1"), QStringLiteral("9999"));
    EXPECT_EQ(Text(&form, "Text2"), QStringLiteral("50"));
}

// Read is the code in the record, Position the list entry it is shown as, and Written the code
// stored by an apply without any change by the user.
struct AliasCase {
    std::uint8_t Read;
    int Position;
    std::uint8_t Written;
};

void PrintTo(const AliasCase& c, std::ostream* os) {
    *os << "code " << int{c.Read};
}

class Form4Alias : public Form4Test, public ::testing::WithParamInterface<AliasCase> {};

TEST_P(Form4Alias, ShowsTheEntryAndApplyStoresItsCode) {
    const AliasCase& c = GetParam();
    LoadedSave.Data.Ms.UnitType[0] = c.Read;
    Form4 form;
    EXPECT_EQ(Text(&form, "Combo1"), NameAt(c.Position));
    // Apply stores the code of the entry shown, not the one it was read from. A record with type 7
    // shows entry 6 and holds 6 afterwards, although nothing was picked.
    Apply(&form);
    EXPECT_EQ(LoadedSave.Data.Ms.UnitType[0], c.Written);
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
}

// In the first four cases two codes share an entry, and the lower one is written. The last two
// codes are their entries' own and stay as they are.
INSTANTIATE_TEST_SUITE_P(Codes, Form4Alias,
                         ::testing::Values(AliasCase{7, 6, 6}, AliasCase{11, 9, 10},
                                           AliasCase{14, 11, 13}, AliasCase{81, 66, 80},
                                           AliasCase{6, 6, 6}, AliasCase{90, 74, 90}));

TEST_F(Form4Test, AnUnknownCodeBringsUpForm5AndTheListKeepsItsText) {
    // 52 and 254 are in no catalogue entry. 254 is next to 255, which marks an empty slot and must
    // be the only code that passes without an error.
    LoadedSave.Data.Ms.UnitType[2] = 52;
    LoadedSave.Data.Ms.UnitType[3] = 254;
    Form4 form;
    Next(&form); // empty slot: no error
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
    Next(&form);
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 1);
    // The error concerns the type alone: the edit controls and the AP of record 2 are shown, and
    // the list keeps the name from record 0.
    EXPECT_TRUE(EditControlsShown(&form));
    EXPECT_EQ(Text(&form, "Combo1"), NameAt(5));
    EXPECT_EQ(Text(&form, "Text1"), QStringLiteral("-3"));
    Next(&form);
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 2);
    // Record 2 raises its error again on the second visit: each showing of an unknown code counts.
    // So three showings give three errors and three requests to end the program.
    Previous(&form);
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 3);
    EXPECT_EQ(ScreenTest::EndProgramCalls, 3);
}

TEST_F(Form4Test, AnUnknownCodeAtOpeningAndAfterApply) {
    // Record 0 is shown while the form is built, so the error is counted before the test touches
    // any control.
    LoadedSave.Data.Ms.UnitType[0] = 89;
    Form4 form;
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 1);
    EXPECT_EQ(Text(&form, "Combo1"), QStringLiteral("ＭＳ名の一覧"));
    // The designed text is no name: the code stays, AP and EXP are stored,
    // and showing the stored type brings up Form5 again.
    Get<QLineEdit>(&form, "Text1")->setText(QStringLiteral("5"));
    Apply(&form);
    // One error from opening and one from showing the record again after the apply.
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 2);
    EXPECT_EQ(LoadedSave.Data.Ms.UnitType[0], 89);
    EXPECT_EQ(LoadedSave.Data.Ms.Ap[0], 5);
    EXPECT_EQ(Text(&form, "Text1"), QStringLiteral("5"));
}

TEST_F(Form4Test, BackStoresNothingAndKeepsTheCursor) {
    Form4 form;
    form.show();
    Next(&form);
    Next(&form);
    Get<QComboBox>(&form, "Combo1")->setCurrentIndex(0);
    Get<QLineEdit>(&form, "Text1")->setText(QStringLiteral("1"));
    const MsTable before = LoadedSave.Data.Ms;
    Click(&form, "Command2");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(LoadedSave.Data.Ms.UnitType, before.UnitType);
    EXPECT_EQ(LoadedSave.Data.Ms.Ap, before.Ap);
    // Going back leaves the cursor on the record last shown; only opening the form again sets it
    // to 0.
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 2);
}

TEST_F(Form4Test, AppliedValuesReachTheFileAtTheRecordsOffsets) {
    QByteArray image = Fixture::PatternImage();
    // MS records start at 18385 and take 16 bytes each, so record 3 is at 18433. Within a record
    // the type is at 4, the AP at 6 and the EXP at 8.
    const std::size_t record3 = 18385 + 16 * 3;
    // The pattern bytes might be unknown type codes. Type 0 lets the test step over records 0 to 2
    // without an error.
    for (std::size_t n = 0; n < 3; ++n) {
        WriteU8(image, 18385 + 16 * n + 4, 0);
    }
    WriteU8(image, record3 + 4, 7); // alias code
    WriteU8(image, 18385 + 16 * 4 + 4, 255);
    const Fixture::TempSave file(image);
    Fixture::LoadImage(LoadedSave, file);

    Form4 form;
    for (int i = 0; i < 3; ++i) {
        Next(&form);
    }
    ASSERT_EQ(LoadedSave.Data.RecordCursor, 3);
    // Both values are outside their limits: 10001 is stored as 9999 and -4 as 0.
    Get<QLineEdit>(&form, "Text1")->setText(QStringLiteral("10001"));
    Get<QLineEdit>(&form, "Text2")->setText(QStringLiteral("-4"));
    Apply(&form);
    Next(&form); // record 4 is empty: apply does nothing
    Apply(&form);
    ASSERT_FALSE(WriteSave(LoadedSave).has_value());

    const QByteArray written = file.Read();
    ASSERT_EQ(written.size(), image.size());
    // The type was never changed by hand; the alias 7 became 6 because apply stores the code of
    // the entry shown.
    EXPECT_EQ(ReadU8(written, record3 + 4), 6);
    EXPECT_EQ(ReadS16Le(written, record3 + 6), 9999);
    EXPECT_EQ(ReadS16Le(written, record3 + 8), 0);
    // Every other byte is as it was.
    QByteArray expected = image;
    // The expected file differs from the image only in the type, AP and EXP of record 3. The
    // comparison therefore also proves that the apply on record 4 wrote nothing.
    WriteU8(expected, record3 + 4, 6);
    WriteS16Le(expected, record3 + 6, 9999);
    WriteS16Le(expected, record3 + 8, 0);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
}

} // namespace
