// The MS platoon name screen: what it shows of each platoon, how its arrows
// step, renames and where they reach the file, and when it calls up Form5.
#include "screens/Form7.h"
#include "screens/Form8.h"

#include "NameScreenTest.h"
#include "QtPrinting.h"
#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "catalogues/ShipTypeCatalogue.h"
#include "catalogues/StatusWords.h"
#include "catalogues/UnitTypeCatalogue.h"
#include "format/SaveLayout.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenTexts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using namespace Fixture;
using namespace NameScreen;
using namespace SaveLayout;

namespace {

const QString kDesign = QStringLiteral("Label1"); // design caption of a filled label

// The list is indexed by ship type code, so code must be a known one, 0 to 11.
QString Ship(int code) {
    return ShipTypeNames().at(code);
}
// Takes a position in the list of unit types and not a code. The two drift apart because some
// codes have no type or are aliases: the last position, 74, belongs to code 90.
QString Unit(int position) {
    return UnitTypeAt(position).Name.toString();
}

// The tests fill this by position, without member names, so the order of the fields is part of its
// use. Boarded, Home and the three MS fields are table indexes, or kEmptySlot for none; the MS
// ones are not unit type codes.
struct PlatoonSpec {
    int Index;
    std::uint8_t No;
    std::int16_t X;
    std::int16_t Y;
    std::uint8_t Boarded;
    std::uint8_t Home;
    std::uint8_t Ms1;
    std::uint8_t Ms2;
    std::uint8_t Ms3;
    std::int16_t Status;
    QString Name;
};

// Changes the image in place and sets every field of the entry, so nothing of the earlier platoon
// stays. From entry 60 on these bytes are also those of the fleets, so a platoon written there
// changes a fleet as well.
void PutPlatoon(QByteArray& image, const PlatoonSpec& p) {
    WriteU8(image, PlatoonField(p.Index, kPlatoonPlatoonNo), p.No);
    WriteS16Le(image, PlatoonField(p.Index, kPlatoonX), p.X);
    WriteS16Le(image, PlatoonField(p.Index, kPlatoonY), p.Y);
    WriteU8(image, PlatoonField(p.Index, kPlatoonBoardedShip), p.Boarded);
    WriteU8(image, PlatoonField(p.Index, kPlatoonHomeShip), p.Home);
    WriteU8(image, PlatoonField(p.Index, kPlatoonMs1), p.Ms1);
    WriteU8(image, PlatoonField(p.Index, kPlatoonMs2), p.Ms2);
    WriteU8(image, PlatoonField(p.Index, kPlatoonMs3), p.Ms3);
    WriteS16Le(image, PlatoonField(p.Index, kPlatoonStatus), p.Status);
    PutName(image, PlatoonField(p.Index, kPlatoonName), p.Name);
}

QString PlatoonName(int i) {
    return QStringLiteral("小隊%1").arg(i);
}

// A save whose first `used` platoon entries hold a platoon and the rest none.
// Battleship b has ship type b % 12; MS m has the unit type at list position
// m % 75; platoon i has the MS 3i, 3i + 1 and 3i + 2 and home ship i % 20.
QByteArray PlatoonImage(int used = kPlatoonCount) {
    QByteArray image = BlankImage();
    // With 0 turns the status label shows dashes whatever the platoon's status, so the image needs
    // a turn count above 0.
    WriteU8(image, kTurnsElapsed, 5);
    for (int b = 0; b < kBattleshipCount; ++b) {
        WriteU8(image, BattleshipField(b, kBattleshipShipType),
                static_cast<std::uint8_t>(b % kShipTypeCount));
    }
    for (int m = 0; m < kMsCount; ++m) {
        // MS m gets the code found at a list position and not the position itself, so that Unit(m
        // % 75) is the name to expect for it.
        WriteU8(image, MsField(m, kMsUnitType), UnitTypeAt(m % kUnitTypeCount).Code);
    }
    for (int i = 0; i < kPlatoonCount; ++i) {
        const auto b = [](int v) { return static_cast<std::uint8_t>(v); };
        // An unused entry differs only in its home ship, which is what marks the end of the
        // platoons; its name and numbers are still filled. The last platoon, 69, gets number 70, X
        // 690, Y -69, home ship 9 and MS 207 to 209, so all MS indexes fit a byte.
        PutPlatoon(image,
                   {i, b(i + 1), static_cast<std::int16_t>(10 * i), static_cast<std::int16_t>(-i),
                    kEmptySlot, i < used ? b(i % kBattleshipCount) : kEmptySlot, b(3 * i),
                    b(3 * i + 1), b(3 * i + 2), 16, PlatoonName(i)});
    }
    return image;
}

// Every label of the form in index order, after the name box.
QStringList Shown(QWidget* form) {
    QStringList texts{ScreenTest::Find<QLineEdit>(form, QStringLiteral("Text1"))->text()};
    // The count must agree with Expected(), which lists the name and then these 18 labels, 19
    // texts in all.
    for (int i = 0; i < 18; ++i) {
        texts << ScreenTest::Find<QLabel>(form, QStringLiteral("Label1_%1").arg(i))->text();
    }
    return texts;
}

// Builds the list that Shown() returns for a correct screen, fixed captions included. The
// parameters follow the label indexes and not the layout, so X and Y come before the platoon
// number although the number stands at the top of the form.
QStringList Expected(const QString& name, const QString& x, const QString& y, const QString& no,
                     const QString& boarding, const QString& ship, const QString& ms1,
                     const QString& ms2, const QString& ms3, const QString& status) {
    return {name,
            QStringLiteral("小隊名　："),
            QStringLiteral("Ｘ座標　："),
            QStringLiteral("Ｙ座標　："),
            x,
            y,
            QStringLiteral("小隊Ｎｏ："),
            no,
            QStringLiteral("状態　："),
            boarding,
            QStringLiteral("戦艦　："),
            ship,
            QStringLiteral("ＭＳ１："),
            QStringLiteral("ＭＳ２："),
            QStringLiteral("ＭＳ３："),
            ms1,
            ms2,
            ms3,
            status};
}

// Adds nothing of its own: Load() and File come from the base class. The form reads the save when
// it is built, so each test calls Load() first.
class Form7Test : public NameScreen::LoadedSaveTest {};

} // namespace

TEST_F(Form7Test, ControlsArePlacedAsDesigned) {
    Load(PlatoonImage());
    Form7 form;
    EXPECT_EQ(form.objectName(), QStringLiteral("Form7"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ＭＳ小隊名変更"));
    EXPECT_EQ(form.size(), QSize(399, 243));

    // A null text marks a control whose content comes from the platoon on screen.
    const ScreenTest::Place places[] = {
        {"Label1_0", {8, 40, 65, 17}, Qt::AlignLeft, "小隊名　："},
        {"Label1_1", {8, 72, 65, 17}, Qt::AlignLeft, "Ｘ座標　："},
        {"Label1_2", {8, 104, 65, 17}, Qt::AlignLeft, "Ｙ座標　："},
        {"Label1_3", {80, 72, 33, 17}, Qt::AlignRight, nullptr},
        {"Label1_4", {80, 104, 33, 17}, Qt::AlignRight, nullptr},
        {"Label1_5", {8, 8, 65, 17}, Qt::AlignLeft, "小隊Ｎｏ："},
        {"Label1_6", {80, 8, 33, 17}, Qt::AlignRight, nullptr},
        {"Label1_7", {216, 8, 57, 17}, Qt::AlignLeft, "状態　："},
        {"Label1_8", {272, 8, 41, 17}, Qt::AlignRight, nullptr},
        {"Label1_9", {208, 40, 57, 17}, Qt::AlignLeft, "戦艦　："},
        {"Label1_10", {264, 40, 121, 17}, Qt::AlignLeft, nullptr},
        {"Label1_11", {200, 72, 57, 17}, Qt::AlignLeft, "ＭＳ１："},
        {"Label1_12", {200, 88, 57, 17}, Qt::AlignLeft, "ＭＳ２："},
        {"Label1_13", {200, 104, 57, 17}, Qt::AlignLeft, "ＭＳ３："},
        {"Label1_14", {256, 72, 129, 17}, Qt::AlignLeft, nullptr},
        {"Label1_15", {256, 88, 129, 17}, Qt::AlignLeft, nullptr},
        {"Label1_16", {256, 104, 129, 17}, Qt::AlignLeft, nullptr},
        {"Label1_17", {328, 8, 57, 17}, Qt::AlignHCenter, nullptr},
        {"Text1", {80, 40, 121, 19}, {}, nullptr},
        {"Command2", {152, 144, 97, 25}, {}, "名称変更"},
        {"Command3", {80, 144, 33, 25}, {}, "←"},
        {"Command4", {296, 144, 33, 25}, {}, "→"},
        {"Command1", {160, 192, 65, 33}, {}, "戻る"},
    };
    ScreenTest::ExpectPlaced(&form, places);
    // The box itself must not cut long input, so its limit may not be lower than Qt's default of
    // 32767.
    EXPECT_GE(Text1(&form)->maxLength(), 32767);
    // 15.75 has an exact binary value, so comparing for equality is sound here.
    EXPECT_EQ(ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command3"))->font().pointSizeF(),
              15.75);
    EXPECT_EQ(ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command4"))->font().pointSizeF(),
              15.75);

    // The focus chain is a ring: read it from the control that has the focus
    // when the screen opens.
    EXPECT_EQ(ScreenTest::TabRing(&form, QStringLiteral("Command1")),
              (QStringList{QStringLiteral("Command1"), QStringLiteral("Text1"),
                           QStringLiteral("Command3"), QStringLiteral("Command4"),
                           QStringLiteral("Command2")}));
    form.show();
    QApplication::processEvents();
    // Asks the form for its focus widget and not the application, so the check does not depend on
    // the window becoming active.
    EXPECT_EQ(form.focusWidget(), ScreenTest::Find(&form, QStringLiteral("Command1")));
}

TEST_F(Form7Test, ShowsEveryFieldOfThePlatoonOnScreen) {
    QByteArray image = PlatoonImage();
    WriteU8(image, BattleshipField(11, kBattleshipShipType), 11);
    // Code 7 shares its unit type with code 6, so the screen is expected to show Unit(6) for it.
    WriteU8(image, MsField(100, kMsUnitType), 7);  // alias of code 6
    WriteU8(image, MsField(101, kMsUnitType), 90); // the last list position
    // Number 255 shows that the byte is read as unsigned, and X -17 that coordinates are signed.
    // Boarded ship 0 is a real ship, so the platoon counts as aboard; only the empty slot value
    // means not aboard.
    PutPlatoon(image,
               {0, 255, -17, 36, 0, 11, 100, kEmptySlot, 101, 16, QStringLiteral("ブルー小隊")});
    PutPlatoon(image, {1, 0, 0, 32767, kEmptySlot, 3, 6, 7, 8, 4117, QStringLiteral("Red")});
    Load(image);
    // A cursor left by another screen must not decide which platoon opens.
    LoadedSave.Data.RecordCursor = 9;

    Form7 form;
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 0);
    EXPECT_EQ(Shown(&form),
              Expected(Padded(QStringLiteral("ブルー小隊")), QStringLiteral("-17"),
                       QStringLiteral("36"), QStringLiteral("255"), QStringLiteral("搭乗中"),
                       Ship(11), Unit(6), kDashes, Unit(74), QStringLiteral("未行動")));
    Next(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 1);
    EXPECT_EQ(Shown(&form),
              Expected(Padded(QStringLiteral("Red")), QStringLiteral("0"), QStringLiteral("32767"),
                       QStringLiteral("0"), QStringLiteral("未搭乗"), Ship(3), Unit(6), Unit(7),
                       Unit(8), QStringLiteral("行動終了")));
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
}

TEST_F(Form7Test, StatusShowsDashesBeforeTheFirstTurn) {
    struct Case {
        std::uint8_t Turns;
        std::int16_t Status;
        const char* Word;
    };
    // Once a turn has passed, only a status of exactly 16 reads as not yet acted. It is no bit
    // test: 17 and 4117 also contain the bit 16, yet both give the other word, as does 0.
    const Case cases[] = {
        {0, 16, "――――"},     {0, 4117, "――――"},    {1, 16, "未行動"},
        {1, 17, "行動終了"}, {255, 0, "行動終了"},
    };
    for (const Case& c : cases) {
        // The turn count is a byte type that would print as a character, hence the conversion to
        // int.
        SCOPED_TRACE(testing::Message() << int{c.Turns} << " " << c.Status);
        QByteArray image = PlatoonImage();
        WriteU8(image, kTurnsElapsed, c.Turns);
        // Both platoons get the status, so the same word is checked on opening and again after a
        // step.
        WriteS16Le(image, PlatoonField(0, kPlatoonStatus), c.Status);
        WriteS16Le(image, PlatoonField(1, kPlatoonStatus), c.Status);
        Load(image);
        Form7 form;
        EXPECT_EQ(ScreenTest::Find<QLabel>(&form, QStringLiteral("Label1_17"))->text(),
                  QString::fromUtf8(c.Word));
        Next(&form);
        EXPECT_EQ(ScreenTest::Find<QLabel>(&form, QStringLiteral("Label1_17"))->text(),
                  QString::fromUtf8(c.Word));
    }
}

TEST_F(Form7Test, NextStopsBeforeAnEntryWithoutPlatoon) {
    // Entries 0 to 4 hold platoons, so entry 5 is the first one that the arrow must not enter.
    Load(PlatoonImage(5));
    Form7 form;
    Next(&form, 4);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 4);
    // The refused step still shows platoon 4 again, which drops text that was typed but not
    // applied.
    Text1(&form)->setText(QStringLiteral("not applied"));
    Next(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 4);
    EXPECT_EQ(Text1(&form)->text(), Padded(PlatoonName(4)));
    // Further presses must not get past the gap either, since the cursor has not moved.
    Next(&form, 3);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 4);
    EXPECT_EQ(LoadedSave.Data.Platoon.Name[4].Text(), Padded(PlatoonName(4)));
}

TEST_F(Form7Test, NextStopsAtTheLastPlatoon) {
    Load(PlatoonImage());
    Form7 form;
    // 69 steps lead from platoon 0 to the last of the 70.
    Next(&form, 69);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 69);
    Next(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 69);
    // Home ship 69 % 20 = 9 has ship type 9, and MS 207, 208 and 209 have the unit types at
    // positions 57, 58 and 59.
    EXPECT_EQ(Shown(&form),
              Expected(Padded(PlatoonName(69)), QStringLiteral("690"), QStringLiteral("-69"),
                       QStringLiteral("70"), QStringLiteral("未搭乗"), Ship(9 % 12), Unit(207 % 75),
                       Unit(208 % 75), Unit(209 % 75), QStringLiteral("未行動")));
}

TEST_F(Form7Test, PreviousAtTheFirstPlatoonShowsItAfresh) {
    Load(PlatoonImage());
    Form7 form;
    Text1(&form)->setText(QStringLiteral("not applied"));
    // Changed behind the form's back: the label can show 99 only if the step reads the record
    // again, even though the cursor stays at 0.
    LoadedSave.Data.Platoon.X[0] = 99;
    Previous(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 0);
    EXPECT_EQ(Text1(&form)->text(), Padded(PlatoonName(0)));
    EXPECT_EQ(ScreenTest::Find<QLabel>(&form, QStringLiteral("Label1_3"))->text(),
              QStringLiteral("99"));
    EXPECT_EQ(LoadedSave.Data.Platoon.Name[0].Text(), Padded(PlatoonName(0)));
}

// Platoon 0 is shown on opening even when it holds no platoon; "←" goes back
// to it, since only "→" looks for the end of the platoons.
TEST_F(Form7Test, EmptyFirstEntryIsShownWithDashesAndReachedBack) {
    QByteArray image = PlatoonImage();
    // Empty slots and indexes beyond the MS table, 210 and 254, all give dashes, and none of them
    // counts as an error.
    PutPlatoon(image, {0, 0, 0, 0, kEmptySlot, kEmptySlot, 210, kEmptySlot, 254, 0, QString()});
    Load(image);
    Form7 form;
    EXPECT_EQ(Shown(&form), Expected(Padded(QString()), QStringLiteral("0"), QStringLiteral("0"),
                                     QStringLiteral("0"), QStringLiteral("未搭乗"), kDashes,
                                     kDashes, kDashes, kDashes, QStringLiteral("行動終了")));
    // The arrow checks the entry it is about to enter, not the one it leaves, so an empty platoon
    // 0 does not hold it back.
    Next(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 1);
    Previous(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 0);
    EXPECT_EQ(ScreenTest::Find<QLabel>(&form, QStringLiteral("Label1_10"))->text(), kDashes);
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
}

TEST_F(Form7Test, BackLeavesTheScreenAndKeepsAppliedRenames) {
    Load(PlatoonImage());
    // Renames go to the save in memory. The file is read before and after to show that leaving the
    // screen does not write it.
    const QByteArray before = File->Read();
    {
        Form7 form;
        form.show();
        Next(&form, 2);
        Rename(&form, QStringLiteral("Ｇ小隊"));
        // Typed after the rename and never applied, so the name from the rename must be the one
        // that remains.
        Text1(&form)->setText(QStringLiteral("not applied"));
        Click(&form, "Command1");
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    EXPECT_EQ(LoadedSave.Data.Platoon.Name[2].Text(), Padded(QStringLiteral("Ｇ小隊")));
    Form7 again;
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 0);
    Next(&again, 2);
    EXPECT_EQ(Text1(&again)->text(), Padded(QStringLiteral("Ｇ小隊")));
    EXPECT_EQ(File->Read(), before);
}

// Platoon 63 and fleet 3 are one record of the file, its name at offset
// 12355 + 52 * 3 + 20 = 9235 + 52 * 63 + 20 = 12531. Each screen shows the
// other's rename at once, and the last rename made is the one saved.
TEST_F(Form7Test, SharedRecordTakesTheLastRenameOfEitherScreen) {
    Load(PlatoonImage());
    // Reads the file anew on each call, so every check sees the latest save.
    const auto nameBytes = [this] { return NameBytesAt(File->Read(), 12531); };
    // A name field is 18 bytes, filled with spaces. Each full-width letter takes two bytes in
    // Shift_JIS, so two letters leave 14 bytes of padding.
    const auto sjis = [](const char* bytes) { return QByteArray(bytes).leftJustified(18, ' '); };
    {
        Form7 form;
        Next(&form, 63);
        Rename(&form, QStringLiteral("ＡＢ"));
    }
    // Checked before anything is written: the rename has to reach the fleet's copy in memory as
    // well.
    EXPECT_EQ(LoadedSave.Data.Fleet.Name[3].Text(), Padded(QStringLiteral("ＡＢ")));
    {
        // The cursor is shared between the screens, so Form8 has to start again from 0 for three
        // steps to reach fleet 3.
        Form8 fleets;
        Next(&fleets, 3);
        ASSERT_EQ(LoadedSave.Data.RecordCursor, 3);
        EXPECT_EQ(Text1(&fleets)->text(), Padded(QStringLiteral("ＡＢ")));
        // Saving between the renames shows that the file follows the latest one each time,
        // whichever screen made it.
        WriteSave(LoadedSave);
        EXPECT_EQ(nameBytes(), sjis("\x82\x60\x82\x61"));
        Rename(&fleets, QStringLiteral("ＣＤ"));
    }
    {
        Form7 form;
        Next(&form, 63);
        EXPECT_EQ(Text1(&form)->text(), Padded(QStringLiteral("ＣＤ")));
        WriteSave(LoadedSave);
        EXPECT_EQ(nameBytes(), sjis("\x82\x62\x82\x63"));
        Rename(&form, QStringLiteral("Ｅ"));
    }
    WriteSave(LoadedSave);
    // The last name is the shortest, so this also shows that the padding overwrites the letters of
    // the earlier names.
    EXPECT_EQ(nameBytes(), sjis("\x82\x64"));
    // Loading again drops the names in memory, so both tables now hold what was read from the same
    // bytes of the file.
    LoadImage(LoadedSave, *File);
    EXPECT_EQ(LoadedSave.Data.Platoon.Name[63].Text(), Padded(QStringLiteral("Ｅ")));
    EXPECT_EQ(LoadedSave.Data.Fleet.Name[3].Text(), Padded(QStringLiteral("Ｅ")));
}

// Names whose bytes do not decode cleanly go back to the file as they were,
// also the shared record's, when they were shown but not renamed.
TEST_F(Form7Test, NameThatDoesNotDecodeSurvivesASaveUnrenamed) {
    QByteArray image = PlatoonImage();
    QByteArray odd("A\xFF\x80\xA0Z\x85\x40  \xFD");
    // The ten bytes above, seven spaces and one more byte make the 18 of a name field. 0x82 begins
    // a two-byte character in Shift_JIS, and here the field ends before its second byte.
    odd += QByteArray(7, ' ') + '\x82';
    // Platoon 2 is stored once, while platoon 61 is also fleet 1, so both kinds of record are
    // covered.
    for (const int platoon : {2, 61}) {
        image.replace(static_cast<qsizetype>(PlatoonField(platoon, kPlatoonName)), 18, odd);
    }
    Load(image);
    // Guards the test itself: with a name that decodes cleanly, the checks below would prove
    // nothing.
    ASSERT_FALSE(LoadedSave.Data.Platoon.Name[2].DecodesCleanly());
    {
        // The way to platoon 62 and back shows both odd names twice. The rename in between makes
        // sure that the save has something to write, right next to one of them.
        Form7 form;
        Next(&form, 62);
        Rename(&form, QStringLiteral("別の小隊"));
        Previous(&form, 62);
    }
    {
        Form8 fleets;
        // Fleet 1, the other view of platoon 61, is shown on the way to fleet 2.
        Next(&fleets, 2);
    }
    WriteSave(LoadedSave);
    const QByteArray saved = File->Read();
    EXPECT_EQ(NameBytesAt(saved, PlatoonField(2, kPlatoonName)), odd);
    EXPECT_EQ(NameBytesAt(saved, PlatoonField(61, kPlatoonName)), odd);
    // The renamed neighbour takes 8 bytes and 10 spaces, so the rename did reach the file.
    EXPECT_EQ(NameBytesAt(saved, PlatoonField(62, kPlatoonName)),
              QByteArray("\x95\xca\x82\xcc\x8f\xac\x91\xe0").leftJustified(18, ' '));
}

// A name whose bytes do not all read as text, on both name screens (platoon
// 61 is fleet 1): "名称変更" with the text as shown keeps the stored bytes; an
// edit that leaves the character for the unreadable bytes is refused in those
// words.
TEST_F(Form7Test, UnchangedNameThatDoesNotDecodeIsAcceptedAndAnEditOfItRefused) {
    // The literal is split because B is a hex digit: written together, it would be read as part of
    // the \xFF escape.
    const QByteArray odd = QByteArray("A\xFF"
                                      "B")
                               .leftJustified(18, ' ');
    QByteArray image = PlatoonImage();
    image.replace(static_cast<qsizetype>(PlatoonField(61, kPlatoonName)), 18, odd);
    // Opens the screen and steps to the shared record. Both openers return the base class, so the
    // loop can treat the two screens alike.
    const auto platoons = [] {
        auto form = std::make_unique<Form7>();
        Next(form.get(), 61);
        return std::unique_ptr<QDialog>(std::move(form));
    };
    const auto fleets = [] {
        auto form = std::make_unique<Form8>();
        Next(form.get(), 1);
        return std::unique_ptr<QDialog>(std::move(form));
    };
    // The two lambdas have different types, so each is wrapped in std::function to stand in one
    // list.
    for (const auto& open : {std::function<std::unique_ptr<QDialog>()>(platoons),
                             std::function<std::unique_ptr<QDialog>()>(fleets)}) {
        // Messages and the save carry over from the first screen's pass, so both are set up again
        // before the second.
        ScreenTest::Reset();
        Load(image);
        const auto form = open();
        SCOPED_TRACE(form->objectName().toStdString());
        const QString shown = Text1(form.get())->text();
        // The unreadable byte is shown as one replacement character, U+FFFD, between the two
        // letters.
        ASSERT_EQ(shown, Padded(QStringLiteral("A\uFFFDB")));

        // The text is unchanged, so it must be accepted although it contains a character that
        // cannot be stored.
        Click(form.get(), "Command2");
        EXPECT_TRUE(ScreenTest::Messages.isEmpty())
            << ScreenTest::Messages.join("\n").toStdString();
        // Only the first letter changes, and the replacement character stays. No byte can be
        // written for it, so the edit is refused and the message names it.
        Rename(form.get(), QStringLiteral("C") + shown.mid(1));
        EXPECT_EQ(ScreenTest::Messages,
                  QStringList{Screens::UnusableNameCharactersMessage({0xFFFD})});

        Rename(form.get(), shown.trimmed()); // the same name, its padding left off
        // Still the one message from the refused edit, so the trimmed name was accepted.
        EXPECT_EQ(ScreenTest::Messages.size(), 1);
        WriteSave(LoadedSave);
        EXPECT_EQ(NameBytesAt(File->Read(), PlatoonField(61, kPlatoonName)), odd);
        // Platoon 61 and fleet 1 have the same offset, 9235 + 52 * 61 = 12355 + 52 = 12407, so
        // both reads must give the untouched bytes.
        EXPECT_EQ(NameBytesAt(File->Read(), FleetField(1, kFleetName)), odd);
    }
}

// The name box shows the name's first characters when the focus comes to it
// by Tab, with the whole name selected.
TEST_F(Form7Test, NameBoxTakenByTabShowsTheStartOfTheName) {
    Load(PlatoonImage());
    Form7 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form) || form.isVisible());
    // The focus starts on Command1, and the name box is next in the tab order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Text1(&form));
    // Qt's usual selection on Tab leaves the cursor at the end of the text, which can scroll the
    // start of a long name out of view. The whole name has to be selected with the cursor at 0.
    EXPECT_EQ(Text1(&form)->cursorPosition(), 0);
    EXPECT_EQ(Text1(&form)->selectedText(), Padded(PlatoonName(0)));
}

namespace {

// Platoon 1 of the cases below; platoon 0 before it shows ship type 0 and the
// unit types at positions 0, 1 and 2.
struct UnknownCodeCase {
    const char* What;
    std::uint8_t Home;
    std::uint8_t Ms1;
    std::uint8_t Ms2;
    std::uint8_t Ms3;
    // How many lookups fail in one showing of the platoon, as each failed one calls up Form5 once.
    int Form5Shown;
    // The texts to expect on screen. After a failed lookup the label keeps what platoon 0 left in
    // it, so such a row names platoon 0's ship or unit type.
    QString Ship;
    QString Member1;
    QString Member2;
    QString Member3;
};

// Battleship 5 holds no ship (255), battleship 6 the unknown type 12; MS 200,
// 201 and 202 carry the codes 52, 255 and 89, which have no unit type.
QByteArray UnknownCodeImage() {
    // Platoons 0 to 2 of this image use ships 0 to 2 and MS 0 to 8, so the codes set below are met
    // only by a platoon that a test points at them.
    QByteArray image = PlatoonImage();
    WriteU8(image, BattleshipField(5, kBattleshipShipType), 255);
    WriteU8(image, BattleshipField(6, kBattleshipShipType), 12);
    WriteU8(image, MsField(200, kMsUnitType), 52);
    WriteU8(image, MsField(201, kMsUnitType), 255);
    WriteU8(image, MsField(202, kMsUnitType), 89);
    return image;
}

} // namespace

TEST_F(Form7Test, UnknownShipOrUnitTypeCallsUpForm5AtItsStep) {
    // An index outside its table gives dashes without an error; an index inside it whose code is
    // unknown calls up Form5. With everything unknown, ship 5 and MS 202, 200 and 201 fail one
    // after the other, which gives 4 calls: a failure does not stop the remaining lookups.
    const UnknownCodeCase cases[] = {
        {"empty battleship", 5, 3, 4, 5, 1, Ship(0), Unit(3), Unit(4), Unit(5)},
        {"ship type 12", 6, 3, 4, 5, 1, Ship(0), Unit(3), Unit(4), Unit(5)},
        {"unit type 52", 1, 3, 200, 5, 1, Ship(1), Unit(3), Unit(1), Unit(5)},
        {"unit type 255", 1, 3, 4, 201, 1, Ship(1), Unit(3), Unit(4), Unit(2)},
        {"everything unknown", 5, 202, 200, 201, 4, Ship(0), Unit(0), Unit(1), Unit(2)},
        {"home ship beyond the table", 20, 3, 4, 5, 0, kDashes, Unit(3), Unit(4), Unit(5)},
        {"home ship 254", 254, 3, 4, 5, 0, kDashes, Unit(3), Unit(4), Unit(5)},
        {"member beyond the table", 1, 210, 4, 254, 0, Ship(1), kDashes, Unit(4), kDashes},
        {"empty member slots", 1, 255, 255, 5, 0, Ship(1), kDashes, kDashes, Unit(5)},
    };
    for (const UnknownCodeCase& c : cases) {
        SCOPED_TRACE(c.What);
        ScreenTest::Reset();
        QByteArray image = UnknownCodeImage();
        PutPlatoon(image, {1, 42, -3, 4, 7, c.Home, c.Ms1, c.Ms2, c.Ms3, 4117,
                           QStringLiteral("問題の小隊")});
        Load(image);
        Form7 form;
        // Platoon 0 has known codes, so every later count comes from the steps.
        ASSERT_EQ(ScreenTest::UnexpectedErrorShown, 0);
        Next(&form);
        EXPECT_EQ(ScreenTest::UnexpectedErrorShown, c.Form5Shown);
        EXPECT_EQ(Shown(&form),
                  Expected(Padded(QStringLiteral("問題の小隊")), QStringLiteral("-3"),
                           QStringLiteral("4"), QStringLiteral("42"), QStringLiteral("搭乗中"),
                           c.Ship, c.Member1, c.Member2, c.Member3, QStringLiteral("行動終了")));
        // The same steps on "←" back from the next platoon.
        Next(&form);
        // Platoon 2 has known codes as well, so stepping onto it adds nothing to the count.
        ASSERT_EQ(LoadedSave.Data.RecordCursor, 2);
        Previous(&form);
        // Going back shows the platoon a second time and repeats its failures, for example 4 + 4 =
        // 8 in the row where everything is unknown.
        EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 2 * c.Form5Shown);
    }
}

TEST_F(Form7Test, UnknownTypeOfTheFirstPlatoonCallsUpForm5OnOpening) {
    QByteArray image = UnknownCodeImage();
    // Home ship 5 and MS 200 and 201 have no known type, while MS 0 has one, so three of the four
    // lookups fail.
    PutPlatoon(image, {0, 1, 2, 3, kEmptySlot, 5, 200, 0, 201, 16, QStringLiteral("最初の小隊")});
    Load(image);
    Form7 form;
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 3);
    // No earlier platoon has filled the labels, so the failed ones still show their design
    // caption, and only the second MS gets a name.
    EXPECT_EQ(Shown(&form),
              Expected(Padded(QStringLiteral("最初の小隊")), QStringLiteral("2"),
                       QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("未搭乗"), kDesign,
                       kDesign, Unit(0), kDesign, QStringLiteral("未行動")));
}
