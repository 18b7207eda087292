// Form6, the battleship data: opening, empty slots, the arrows over all 20
// records, the apply pass with its clamps and stops, unknown codes, "戻る",
// and the values' way into the file.
#include "screens/Form6.h"

#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "catalogues/ShipTypeCatalogue.h"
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

// A code without a ship type gives an empty string, because the empty optional falls back to an
// empty view.
QString ShipName(std::uint8_t code) {
    return ShipTypeByCode(code).value_or(QStringView()).toString();
}

// Writes straight into the save in memory, past any form, so these values have to be in place
// before a form reads the record. n is an index into the table and must lie between 0 and
// kBattleshipCount - 1.
void PutShip(int n, std::uint8_t regNo, std::uint8_t shipType, std::int16_t ap, std::int16_t exp) {
    LoadedSave.Data.Battleship.RegNo[n] = regNo;
    LoadedSave.Data.Battleship.ShipType[n] = shipType;
    LoadedSave.Data.Battleship.Ap[n] = ap;
    LoadedSave.Data.Battleship.Exp[n] = exp;
}

class Form6Test : public ::testing::Test {
protected:
    // LoadedSave is global and outlives each test, so it is replaced here. The cursor starts at 13
    // so that a form that does not go to record 0 on opening is noticed.
    void SetUp() override {
        ScreenTest::Reset();
        LoadedSave = OpenSave{};
        LoadedSave.Data.RecordCursor = 13;
        // Number, AP and EXP follow the index, so a label or box that shows a neighbouring record
        // fails its check. Record 19, for example, gets number 119, type 19 % 12 = 7, AP 1019 and
        // EXP 19.
        for (int n = 0; n < SaveLayout::kBattleshipCount; ++n) {
            PutShip(n, static_cast<std::uint8_t>(100 + n), static_cast<std::uint8_t>(n % 12),
                    static_cast<std::int16_t>(1000 + n), static_cast<std::int16_t>(n));
        }
        // Record 0 has type 3, not 0, so its index cannot be mistaken for its type code.
        PutShip(0, 5, 3, 800, 40);
        PutShip(2, 7, 255, 1, 2); // empty slot
    }

    QComboBox* Combo(QWidget* form) { return Get<QComboBox>(form, "Combo1"); }
    QLineEdit* Box(QWidget* form, const char* name) { return Get<QLineEdit>(form, name); }
    QString Label2(QWidget* form) { return Get<QLabel>(form, "Label2")->text(); }
    void Apply(QWidget* form) { Click(form, "Command2"); }
};

TEST_F(Form6Test, OpensOnRecordZeroWithTheTwelveTypesAndTheFocusOnTheList) {
    Form6 form;
    EXPECT_EQ(form.objectName(), QStringLiteral("Form6"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("戦艦データ変更"));
    EXPECT_EQ(form.size(), QSize(276, 252));
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 0);

    QComboBox* combo = Combo(&form);
    EXPECT_TRUE(combo->isEditable());
    ASSERT_EQ(combo->count(), 12);
    // The position in the list is the ship type code. The tests below rely on this when they pick
    // a type with setCurrentIndex.
    for (int code = 0; code < 12; ++code) {
        EXPECT_EQ(combo->itemText(code), ShipName(static_cast<std::uint8_t>(code)));
    }
    EXPECT_TRUE(EditControlsShown(&form));
    EXPECT_EQ(Label2(&form), QStringLiteral("5"));
    // Tests the one flag, since the alignment may also hold a vertical part.
    EXPECT_TRUE(Get<QLabel>(&form, "Label2")->alignment() & Qt::AlignRight);
    EXPECT_EQ(combo->currentText(), ShipName(3));
    EXPECT_EQ(Box(&form, "Text1")->text(), QStringLiteral("800"));
    EXPECT_EQ(Box(&form, "Text2")->text(), QStringLiteral("40"));

    form.show();
    // QApplication has no focus widget until the window is active, so the wait comes first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // An editable combo box has a line edit as its child. Focus on either of the two counts as
    // focus on the list.
    EXPECT_TRUE(focus == combo || focus->parentWidget() == combo);
}

TEST_F(Form6Test, TabVisitsTheControlsInTheirOrder) {
    Form6 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The list has the focus at opening and stands last here, so the seven stops make one full
    // round.
    const QStringList order = {"Command1", "Text1",    "Text2", "Command3",
                               "Command4", "Command2", "Combo1"};
    ScreenTest::ExpectTabVisits(order);
}

TEST_F(Form6Test, AnEmptyRecordZeroAtOpeningHidesTheEditControlsWithoutAnError) {
    // Type 255 marks the slot as empty. The other values are still loaded into their controls,
    // which is why AP 3 is found in a hidden box.
    PutShip(0, 9, 255, 3, 4);
    Form6 form;
    EXPECT_FALSE(EditControlsShown(&form));
    // isHidden() is used because isVisible() is false for every child until the form itself is
    // shown.
    EXPECT_FALSE(Get(&form, "Command2")->isHidden());
    EXPECT_EQ(Label2(&form), QStringLiteral("9"));
    EXPECT_EQ(Box(&form, "Text1")->text(), QStringLiteral("3"));
    // No earlier record has left a name in the list, so its text is empty.
    EXPECT_TRUE(Combo(&form)->currentText().isEmpty());
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The list cannot take the focus while it is hidden, so the focus goes to Command1.
    EXPECT_EQ(QApplication::focusWidget(), Get(&form, "Command1"));

    Next(&form);
    EXPECT_TRUE(EditControlsShown(&form));
}

TEST_F(Form6Test, TheArrowsReachEveryRecordAndStopAtBothEnds) {
    Form6 form;
    Previous(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 0);
    EXPECT_EQ(Label2(&form), QStringLiteral("5"));
    // The empty slot at 2 is stepped onto like the others and not skipped; it differs only in its
    // hidden edit controls.
    for (int n = 1; n < 20; ++n) {
        Next(&form);
        ASSERT_EQ(LoadedSave.Data.RecordCursor, n);
        EXPECT_EQ(Label2(&form), QString::number(LoadedSave.Data.Battleship.RegNo[n]));
        EXPECT_EQ(EditControlsShown(&form), n != 2) << "record " << n;
    }
    // At the last record the arrow leaves the cursor where it is but shows the record again: the
    // typed 1 gives way to the stored 1019 and never reaches the save.
    Box(&form, "Text1")->setText(QStringLiteral("1"));
    Next(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 19);
    EXPECT_EQ(Label2(&form), QStringLiteral("119"));
    EXPECT_EQ(Box(&form, "Text1")->text(), QStringLiteral("1019"));
    EXPECT_EQ(Combo(&form)->currentText(), ShipName(7));
    EXPECT_EQ(LoadedSave.Data.Battleship.Ap[19], 1019);
    for (int n = 18; n >= 0; --n) {
        Previous(&form);
        ASSERT_EQ(LoadedSave.Data.RecordCursor, n);
        EXPECT_EQ(Label2(&form), QString::number(LoadedSave.Data.Battleship.RegNo[n]));
    }
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
}

TEST_F(Form6Test, AnEmptySlotKeepsTheListTextAndApplyDoesNothing) {
    Form6 form;
    Next(&form); // 1: type 1
    Next(&form); // 2: empty
    EXPECT_FALSE(EditControlsShown(&form));
    EXPECT_EQ(Label2(&form), QStringLiteral("7"));
    // The empty slot has no name to show, so the list still carries the one from record 1.
    EXPECT_EQ(Combo(&form)->currentText(), ShipName(1));

    // This is a copy, so later changes to the save do not reach it.
    const BattleshipTable before = LoadedSave.Data.Battleship;
    // All three inputs differ from the stored values, so any one that was applied would show. "zz"
    // would also be replaced if the record were shown again, and it stays.
    Combo(&form)->setCurrentIndex(4);
    Box(&form, "Text1")->setText(QStringLiteral("2"));
    Box(&form, "Text2")->setText(QStringLiteral("zz"));
    Apply(&form);
    EXPECT_EQ(LoadedSave.Data.Battleship.ShipType, before.ShipType);
    EXPECT_EQ(LoadedSave.Data.Battleship.Ap, before.Ap);
    EXPECT_EQ(LoadedSave.Data.Battleship.Exp, before.Exp);
    EXPECT_EQ(Box(&form, "Text2")->text(), QStringLiteral("zz"));
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);

    Next(&form); // 3: shown again
    EXPECT_TRUE(EditControlsShown(&form));
    EXPECT_EQ(Combo(&form)->currentText(), ShipName(3));
}

TEST_F(Form6Test, ApplyStoresThePickedTypeAndBothValues) {
    Form6 form;
    Combo(&form)->setCurrentIndex(11);
    Box(&form, "Text1")->setText(QStringLiteral("4321"));
    Box(&form, "Text2")->setText(QStringLiteral("321"));
    Apply(&form);
    EXPECT_EQ(LoadedSave.Data.Battleship.ShipType[0], 11);
    EXPECT_EQ(LoadedSave.Data.Battleship.Ap[0], 4321);
    EXPECT_EQ(LoadedSave.Data.Battleship.Exp[0], 321);
    EXPECT_EQ(LoadedSave.Data.Battleship.RegNo[0], 5);
    EXPECT_EQ(Combo(&form)->currentText(), ShipName(11));
}

// Only the exact, whole name counts. A trailing full-width space, the first three characters or an
// empty text each leave type 3 in place.
TEST_F(Form6Test, ATextThatIsNoNameKeepsTheTypeAndShowsItsNameAgain) {
    Form6 form;
    QComboBox* combo = Combo(&form);
    for (const QString& text : {QStringLiteral("無名艦"), ShipName(5) + QChar(u'\u3000'),
                                ShipName(5).left(3), QString()}) {
        // setEditText changes the text and not the current index, so the type has to be found from
        // the text.
        combo->setEditText(text);
        Apply(&form);
        EXPECT_EQ(LoadedSave.Data.Battleship.ShipType[0], 3) << text.toStdString();
        EXPECT_EQ(combo->currentText(), ShipName(3));
    }
    combo->setEditText(ShipName(5));
    Apply(&form);
    EXPECT_EQ(LoadedSave.Data.Battleship.ShipType[0], 5);
}

// The values are stored in the order type, AP, EXP, and the pass stops at the first number it
// cannot read. Type 8 is already in by then, while the valid EXP 10 is never reached. The record
// is then shown again, which brings back 800 and 40 without a message.
TEST_F(Form6Test, LettersInTheApBoxStoreOnlyThePickedType) {
    Form6 form;
    Combo(&form)->setCurrentIndex(8);
    Box(&form, "Text1")->setText(QStringLiteral("abc"));
    Box(&form, "Text2")->setText(QStringLiteral("10"));
    Apply(&form);
    EXPECT_EQ(LoadedSave.Data.Battleship.ShipType[0], 8);
    EXPECT_EQ(LoadedSave.Data.Battleship.Ap[0], 800);
    EXPECT_EQ(LoadedSave.Data.Battleship.Exp[0], 40);
    EXPECT_EQ(Box(&form, "Text1")->text(), QStringLiteral("800"));
    EXPECT_EQ(Box(&form, "Text2")->text(), QStringLiteral("40"));
    EXPECT_TRUE(ScreenTest::Messages.isEmpty());
}

// A value that fits 16 bits but is out of range is clamped, so -7 becomes 0. 32768 is one above
// the 16-bit maximum of 32767 and fails instead, which leaves EXP at 40 after type and AP are
// stored.
TEST_F(Form6Test, AnExpThatFailsKeepsTheExpOnly) {
    Form6 form;
    Combo(&form)->setCurrentIndex(0);
    Box(&form, "Text1")->setText(QStringLiteral("-7"));
    Box(&form, "Text2")->setText(QStringLiteral("32768"));
    Apply(&form);
    EXPECT_EQ(LoadedSave.Data.Battleship.ShipType[0], 0);
    EXPECT_EQ(LoadedSave.Data.Battleship.Ap[0], 0);
    EXPECT_EQ(LoadedSave.Data.Battleship.Exp[0], 40);
    EXPECT_EQ(Box(&form, "Text1")->text(), QStringLiteral("0"));
    EXPECT_EQ(Box(&form, "Text2")->text(), QStringLiteral("40"));
}

TEST_F(Form6Test, ACodeWithoutAShipTypeBringsUpForm5) {
    // The known codes are 0 to 11, so 12 is the first one beyond them. Neither 12 nor 200 means an
    // empty slot, so the edit controls stay visible.
    PutShip(0, 5, 12, 800, 40);
    PutShip(1, 6, 200, 900, 50);
    Form6 form;
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 1);
    EXPECT_TRUE(EditControlsShown(&form));
    EXPECT_EQ(Box(&form, "Text1")->text(), QStringLiteral("800"));

    // The list's text is no name: the code stays and is shown (Form5) again,
    // while AP and EXP are stored.
    Box(&form, "Text1")->setText(QStringLiteral("1"));
    Apply(&form);
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 2);
    EXPECT_EQ(LoadedSave.Data.Battleship.ShipType[0], 12);
    EXPECT_EQ(LoadedSave.Data.Battleship.Ap[0], 1);

    Next(&form);
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 3);
    EXPECT_EQ(Label2(&form), QStringLiteral("6"));
    // Each of the three errors also asks for the program to end. The request is counted here and
    // the test runs on.
    EXPECT_EQ(ScreenTest::EndProgramCalls, 3);
}

TEST_F(Form6Test, BackStoresNothingAndKeepsTheCursor) {
    Form6 form;
    form.show();
    Next(&form);
    Combo(&form)->setCurrentIndex(9);
    Box(&form, "Text1")->setText(QStringLiteral("1"));
    // Taken after the edits and before the click, so the comparison covers what leaving the form
    // does.
    const BattleshipTable before = LoadedSave.Data.Battleship;
    Click(&form, "Command1");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(LoadedSave.Data.Battleship.ShipType, before.ShipType);
    EXPECT_EQ(LoadedSave.Data.Battleship.Ap, before.Ap);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 1);
}

TEST_F(Form6Test, AppliedValuesReachTheFileAtTheRecordsOffsets) {
    QByteArray image = Fixture::PatternImage();
    // Gives every record a known ship type, so that none of the 17 steps meets an empty slot or
    // calls up Form5.
    for (int n = 0; n < 20; ++n) {
        WriteU8(image, 21747 + 16 * static_cast<std::size_t>(n) + 2,
                static_cast<std::uint8_t>(n % 12));
    }
    // Records are 16 bytes long, so record 17 starts at 21747 + 272 = 22019. Its type is at 22021,
    // AP at 22023 and EXP at 22025.
    const std::size_t record17 = 21747 + 16 * 17;
    const Fixture::TempSave file(image);
    Fixture::LoadImage(LoadedSave, file);

    Form6 form;
    for (int i = 0; i < 17; ++i) {
        Next(&form);
    }
    ASSERT_EQ(LoadedSave.Data.RecordCursor, 17);
    Combo(&form)->setCurrentIndex(2);
    Box(&form, "Text1")->setText(QStringLiteral("10000"));
    Box(&form, "Text2")->setText(QStringLiteral("2000"));
    Apply(&form);
    // WriteSave returns an optional error, so an empty result means the file was written.
    ASSERT_FALSE(WriteSave(LoadedSave).has_value());

    QByteArray expected = image;
    WriteU8(expected, record17 + 2, 2);
    WriteS16Le(expected, record17 + 4, 10000);
    // The typed 2000 is clamped to 1999 on applying, while the AP of 10000 is kept as typed.
    WriteS16Le(expected, record17 + 6, 1999);
    const QByteArray written = file.Read();
    EXPECT_EQ(ReadU8(written, record17 + 2), 2);
    EXPECT_EQ(ReadS16Le(written, record17 + 4), 10000);
    EXPECT_EQ(ReadS16Le(written, record17 + 6), 1999);
    // Compares the whole file, so a write outside the five changed bytes fails too.
    EXPECT_EQ(written, expected);
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
}

} // namespace
