// The fleet name screen: what it shows of each fleet, how its arrows step,
// the status word it keeps, renames and where they reach the file.
#include "screens/Form8.h"
#include "screens/Form7.h"

#include "NameScreenTest.h"
#include "QtPrinting.h"
#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "catalogues/StatusWords.h"
#include "format/SaveLayout.h"
#include "screens/LoadedSave.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using namespace Fixture;
using namespace NameScreen;
using namespace SaveLayout;

namespace {

QString PlatoonName(int i) {
    return QStringLiteral("小隊%1").arg(i);
}
QString FleetName(int k) {
    return QStringLiteral("艦隊%1").arg(k);
}

// The tests fill this by position in a braced list, so the order of the members matters. {1, 0, 0,
// 32767, 70, 254, 0, 17, "Escort"} is fleet 1 with ship number 0, X 0, Y 32767, platoon slots 70,
// 254 and 0, and status 17.
struct FleetSpec {
    int Index;
    std::int16_t ShipNo;
    std::int16_t X;
    std::int16_t Y;
    std::uint8_t Platoon1;
    std::uint8_t Platoon2;
    std::uint8_t Platoon3;
    std::int16_t Status;
    QString Name;
};

// Changes the byte image alone, so a test has to call Load afterwards for LoadedSave to hold the
// fleet. Ship number, coordinates and status are signed 16-bit little-endian values, while a
// platoon slot is a single byte. For an index of 0 to 9 the name also becomes that of platoon 60 +
// index.
void PutFleet(QByteArray& image, const FleetSpec& f) {
    WriteS16Le(image, FleetField(f.Index, kFleetShipNo), f.ShipNo);
    WriteS16Le(image, FleetField(f.Index, kFleetX), f.X);
    WriteS16Le(image, FleetField(f.Index, kFleetY), f.Y);
    WriteU8(image, FleetField(f.Index, kFleetPlatoon1), f.Platoon1);
    WriteU8(image, FleetField(f.Index, kFleetPlatoon2), f.Platoon2);
    WriteU8(image, FleetField(f.Index, kFleetPlatoon3), f.Platoon3);
    WriteS16Le(image, FleetField(f.Index, kFleetStatus), f.Status);
    PutName(image, FleetField(f.Index, kFleetName), f.Name);
}

// A save whose first `used` fleet entries hold a fleet and the rest none.
// Fleet k has battleship number 100 + k, status 257 and the platoons 3k,
// 3k + 1 and 3k + 2; platoon i is named "小隊i" (platoons 60..69 share their
// record with fleets 0..9, and take the fleet's name).
QByteArray FleetImage(int used = kFleetCount) {
    QByteArray image = BlankImage();
    WriteU8(image, kTurnsElapsed, 5);
    // Platoon names go in before the fleets. The names of platoons 60..69 written here are then
    // replaced by those of fleets 0..9; with the loops swapped, the first ten fleets would be
    // called 小隊60 to 小隊69.
    for (int i = 0; i < kPlatoonCount; ++i) {
        PutName(image, PlatoonField(i, kPlatoonName), PlatoonName(i));
    }
    for (int k = 0; k < kFleetCount; ++k) {
        // Braced initialisation refuses to narrow a computed int, hence the explicit cast. The
        // largest slot is 3 * 19 + 2 = 59, which fits a byte and stays below the shared records
        // from 60 on.
        const auto b = [](int v) { return static_cast<std::uint8_t>(v); };
        // An entry past `used` still gets coordinates, platoons, a status and a name; the ship
        // number kNoFleet is what marks it as having no fleet. FleetImage(3) gives ship numbers
        // 100, 101 and 102, then kNoFleet from entry 3 on.
        PutFleet(image, {k, static_cast<std::int16_t>(k < used ? 100 + k : kNoFleet),
                         static_cast<std::int16_t>(3 * k), static_cast<std::int16_t>(-k), b(3 * k),
                         b(3 * k + 1), b(3 * k + 2), 257, FleetName(k)});
    }
    return image;
}

// The name box, then every label of the form in index order.
QStringList Shown(QWidget* form) {
    QStringList texts{ScreenTest::Find<QLineEdit>(form, QStringLiteral("Text1"))->text()};
    // The form has no labels 9 and 10, so list position and label index drift apart: label i is at
    // i + 1 up to 8 and at i - 1 from 11. The status, Label1_8, is entry 9, and the platoon names,
    // Label1_14 to Label1_16, are entries 13 to 15.
    for (const int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16}) {
        texts << ScreenTest::Find<QLabel>(form, QStringLiteral("Label1_%1").arg(i))->text();
    }
    return texts;
}

// Builds the 16 texts in the order Shown reads them, with the fixed captions filled in. The
// parameters do not follow that order: the ship number comes fourth here but lands after the
// coordinates and its own caption. Callers pass names already padded, as the screen shows them.
QStringList Expected(const QString& name, const QString& x, const QString& y, const QString& shipNo,
                     const QString& status, const QString& platoon1, const QString& platoon2,
                     const QString& platoon3) {
    return {name,
            QStringLiteral("戦艦名　："),
            QStringLiteral("Ｘ座標　："),
            QStringLiteral("Ｙ座標　："),
            x,
            y,
            QStringLiteral("戦艦Ｎｏ："),
            shipNo,
            QStringLiteral("状態　："),
            status,
            QStringLiteral("小隊１："),
            QStringLiteral("小隊２："),
            QStringLiteral("小隊３："),
            platoon1,
            platoon2,
            platoon3};
}

QString StatusShown(QWidget* form) {
    return ScreenTest::Find<QLabel>(form, QStringLiteral("Label1_8"))->text();
}

// Adds nothing to the shared fixture; googletest takes the suite name from the class, so the tests
// need a class of their own.
class Form8Test : public NameScreen::LoadedSaveTest {};

} // namespace

TEST_F(Form8Test, ControlsArePlacedAsDesigned) {
    Load(FleetImage());
    Form8 form;
    EXPECT_EQ(form.objectName(), QStringLiteral("Form8"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("艦隊名変更"));
    EXPECT_EQ(form.size(), QSize(386, 239));

    // The last member is the design caption. It is null for the labels that take their text from
    // the loaded fleet and for the name box, which have no fixed text to compare.
    const ScreenTest::Place places[] = {
        {"Label1_0", {16, 48, 65, 17}, Qt::AlignLeft, "戦艦名　："},
        {"Label1_1", {16, 80, 65, 17}, Qt::AlignLeft, "Ｘ座標　："},
        {"Label1_2", {16, 112, 65, 17}, Qt::AlignLeft, "Ｙ座標　："},
        {"Label1_3", {88, 80, 33, 17}, Qt::AlignRight, nullptr},
        {"Label1_4", {88, 112, 33, 17}, Qt::AlignRight, nullptr},
        {"Label1_5", {16, 16, 65, 17}, Qt::AlignLeft, "戦艦Ｎｏ："},
        {"Label1_6", {104, 16, 33, 17}, Qt::AlignRight, nullptr},
        {"Label1_7", {208, 8, 57, 17}, Qt::AlignLeft, "状態　："},
        {"Label1_8", {272, 8, 57, 17}, Qt::AlignHCenter, nullptr},
        {"Label1_11", {192, 80, 57, 17}, Qt::AlignLeft, "小隊１："},
        {"Label1_12", {192, 96, 57, 17}, Qt::AlignLeft, "小隊２："},
        {"Label1_13", {192, 112, 57, 17}, Qt::AlignLeft, "小隊３："},
        {"Label1_14", {248, 80, 129, 17}, Qt::AlignLeft, nullptr},
        {"Label1_15", {248, 96, 129, 17}, Qt::AlignLeft, nullptr},
        {"Label1_16", {248, 112, 129, 17}, Qt::AlignLeft, nullptr},
        {"Text1", {88, 48, 121, 19}, {}, nullptr},
        {"Command3", {88, 152, 33, 25}, {}, "←"},
        {"Command2", {144, 152, 97, 25}, {}, "名称変更"},
        {"Command4", {264, 152, 33, 25}, {}, "→"},
        {"Command1", {160, 192, 65, 33}, {}, "戻る"},
    };
    ScreenTest::ExpectPlaced(&form, places);
    // Shown leaves these indexes out as well, so a label added under one of them would also need a
    // place in Shown and Expected.
    for (const char* missing : {"Label1_9", "Label1_10", "Label1_17"}) {
        EXPECT_EQ(form.findChild<QWidget*>(QString::fromLatin1(missing)), nullptr) << missing;
    }
    // 32767 is the default limit of a QLineEdit, so this fails if the box is given a shorter one
    // that would cut typed names.
    EXPECT_GE(Text1(&form)->maxLength(), 32767);
    EXPECT_EQ(ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command3"))->font().pointSizeF(),
              15.75);
    EXPECT_EQ(ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command4"))->font().pointSizeF(),
              15.75);

    // The focus chain is a ring: read it from the control that has the focus
    // when the screen opens.
    EXPECT_EQ(ScreenTest::TabRing(&form, QStringLiteral("Text1")),
              (QStringList{QStringLiteral("Text1"), QStringLiteral("Command2"),
                           QStringLiteral("Command4"), QStringLiteral("Command1"),
                           QStringLiteral("Command3")}));
    // QWidget::focusWidget() on a window names the child that gets the focus once the window is
    // active, so handling the pending events is enough and no wait for activation is needed.
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.focusWidget(), Text1(&form));
}

// The screen opens with the focus in the name box, which shows the name from
// its first character, not its trailing spaces.
TEST_F(Form8Test, NameBoxOpensOnTheStartOfTheName) {
    QByteArray image = FleetImage();
    PutName(image, FleetField(0, kFleetName), QStringLiteral("第一辺境艦隊"));
    Load(image);
    Form8 form;
    form.show();
    // QApplication::focusWidget() is null while no window of the program is active, so the check
    // after this one depends on the wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_EQ(QApplication::focusWidget(), Text1(&form));
    // QLineEdit::setText leaves the cursor behind the last character, here behind the padding.
    // Position 0 therefore means the screen moved it back after filling the box, and the second
    // check asks the same after a step.
    EXPECT_EQ(Text1(&form)->cursorPosition(), 0);
    Next(&form);
    EXPECT_EQ(Text1(&form)->cursorPosition(), 0);
}

TEST_F(Form8Test, ShowsEveryFieldOfTheFleetOnScreen) {
    QByteArray image = FleetImage();
    // Fleet 0 has negative numbers, an empty slot and 69, the last platoon of the table. Fleet 1
    // has ship number 0, which still counts as a fleet, the largest 16-bit coordinate, and slots
    // 70 and 254, which lie beyond the table and show dashes, whereas slot 0 is a real platoon.
    PutFleet(image, {0, -5, 1200, -3, 2, kEmptySlot, 69, 257, QStringLiteral("旗艦ヴェルナ")});
    PutFleet(image, {1, 0, 0, 32767, 70, 254, 0, 17, QStringLiteral("Escort")});
    // Platoon 69 shares its record with fleet 9, so this replaces the name 艦隊9 that FleetImage
    // left there.
    PutName(image, PlatoonField(69, kPlatoonName), QStringLiteral("最後の小隊"));
    Load(image);
    // The cursor is kept in LoadedSave and outlives a screen. Leaving it at 12 shows that opening
    // the form sets it back to fleet 0.
    LoadedSave.Data.RecordCursor = 12;

    Form8 form;
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 0);
    EXPECT_EQ(Shown(&form),
              Expected(Padded(QStringLiteral("旗艦ヴェルナ")), QStringLiteral("1200"),
                       QStringLiteral("-3"), QStringLiteral("-5"), QStringLiteral("基地内"),
                       Padded(PlatoonName(2)), kDashes, Padded(QStringLiteral("最後の小隊"))));
    Next(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 1);
    EXPECT_EQ(Shown(&form),
              Expected(Padded(QStringLiteral("Escort")), QStringLiteral("0"),
                       QStringLiteral("32767"), QStringLiteral("0"), QStringLiteral("未行動"),
                       kDashes, kDashes, Padded(PlatoonName(0))));
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
}

// A status without a word leaves the word shown before: the design caption
// on opening, else the word of the fleet shown last.
TEST_F(Form8Test, StatusWithoutWordKeepsTheWordShownBefore) {
    QByteArray image = FleetImage();
    WriteS16Le(image, FleetField(0, kFleetStatus), 16);
    WriteS16Le(image, FleetField(1, kFleetStatus), 257);
    WriteS16Le(image, FleetField(2, kFleetStatus), 999);
    WriteS16Le(image, FleetField(3, kFleetStatus), 17);
    WriteS16Le(image, FleetField(4, kFleetStatus), -1);
    WriteS16Le(image, FleetField(5, kFleetStatus), 4117);
    WriteS16Le(image, FleetField(6, kFleetStatus), 257);
    Load(image);
    Form8 form;
    EXPECT_EQ(StatusShown(&form), QStringLiteral("行動終了"));
    // These are the words for fleets 1 to 6. 257 gives 基地内, 999 has no word and keeps it, 17 gives
    // 未行動, -1 keeps that, 4117 gives 行動終了 and 257 gives 基地内 again.
    const char* const words[] = {"基地内", "基地内", "未行動", "未行動", "行動終了", "基地内"};
    for (const char* word : words) {
        Next(&form);
        EXPECT_EQ(StatusShown(&form), QString::fromUtf8(word)) << int{LoadedSave.Data.RecordCursor};
    }
    // The word kept depends on the direction of travel. Going back from fleet 6, fleet 5 shows
    // 行動終了 and fleet 4 keeps it, although fleet 4 showed 未行動 on the way up. In the same way fleet
    // 2 now keeps 未行動 from fleet 3 instead of 基地内 from fleet 1.
    Previous(&form, 2);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 4);
    EXPECT_EQ(StatusShown(&form), QStringLiteral("行動終了"));
    Previous(&form, 2);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 2);
    EXPECT_EQ(StatusShown(&form), QStringLiteral("未行動"));
}

TEST_F(Form8Test, FirstTurnChangesNothing) {
    QStringList shown[2];
    // The comparison turns != 0 picks the slot: 0 turns fills shown[0] and 7 turns fills shown[1].
    // Each gets 16 texts for fleet 0 followed by 16 for fleet 1, so the status of fleet 1 is at 16
    // + 9.
    for (const std::uint8_t turns : {0, 7}) {
        QByteArray image = FleetImage();
        WriteU8(image, kTurnsElapsed, turns);
        WriteS16Le(image, FleetField(1, kFleetStatus), 17);
        Load(image);
        Form8 form;
        shown[turns != 0] = Shown(&form);
        Next(&form);
        shown[turns != 0] += Shown(&form);
    }
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_EQ(shown[0][9], QStringLiteral("基地内"));
    EXPECT_EQ(shown[0][16 + 9], QStringLiteral("未行動"));
}

TEST_F(Form8Test, NextStopsBeforeAnEntryWithoutFleet) {
    Load(FleetImage(3));
    Form8 form;
    Next(&form, 2);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 2);
    // Text typed without pressing 名称変更 is dropped. The refused step keeps the cursor at 2 but
    // fills the controls again from the record, which brings the old name back into the box.
    Text1(&form)->setText(QStringLiteral("not applied"));
    Next(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 2);
    EXPECT_EQ(Text1(&form)->text(), Padded(FleetName(2)));
    Next(&form, 5);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 2);
    EXPECT_EQ(LoadedSave.Data.Fleet.Name[2].Text(), Padded(FleetName(2)));
}

TEST_F(Form8Test, NextStopsAtTheLastFleet) {
    Load(FleetImage());
    Form8 form;
    // Nineteen steps from fleet 0 reach 19, the last entry of the table, so the next click has no
    // entry to test and must leave the cursor alone. Fleet 19 shows X 3 * 19 = 57, Y -19, ship
    // number 100 + 19 = 119 and platoons 57 to 59.
    Next(&form, 19);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 19);
    Next(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 19);
    EXPECT_EQ(Shown(&form),
              Expected(Padded(FleetName(19)), QStringLiteral("57"), QStringLiteral("-19"),
                       QStringLiteral("119"), QStringLiteral("基地内"), Padded(PlatoonName(57)),
                       Padded(PlatoonName(58)), Padded(PlatoonName(59))));
}

TEST_F(Form8Test, PreviousAtTheFirstFleetShowsItAfresh) {
    QByteArray image = FleetImage();
    // Opening makes no test for a fleet either: entry 0 is shown with its ship number kNoFleet as
    // -1 and a name of spaces.
    PutFleet(image, {0, kNoFleet, 0, 0, kEmptySlot, kEmptySlot, kEmptySlot, 0, QString()});
    Load(image);
    Form8 form;
    EXPECT_EQ(Shown(&form), Expected(Padded(QString()), QStringLiteral("0"), QStringLiteral("0"),
                                     QStringLiteral("-1"), QStringLiteral("行動終了"), kDashes,
                                     kDashes, kDashes));
    Text1(&form)->setText(QStringLiteral("not applied"));
    // Changed in memory behind the form's back, so that -40 can only appear if "←" reads the
    // record again although the cursor cannot go lower.
    LoadedSave.Data.Fleet.Y[0] = -40;
    Previous(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 0);
    EXPECT_EQ(Text1(&form)->text(), Padded(QString()));
    EXPECT_EQ(ScreenTest::Find<QLabel>(&form, QStringLiteral("Label1_4"))->text(),
              QStringLiteral("-40"));
    // "←" makes no test for an entry without fleet.
    Next(&form);
    // "→" tests the entry it would move to, here fleet 1 with ship number 101, and not the one it
    // leaves, so entry 0 does not hold the user.
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 1);
    Previous(&form);
    EXPECT_EQ(LoadedSave.Data.RecordCursor, 0);
}

// Fleet 0 is the record of platoon 60: its name at 12355 + 20 = 9235 + 52 * 60
// + 20 = 12375. Fleet 10 is a fleet only, its name at 12355 + 52 * 10 + 20 =
// 12895, past the platoon table.
TEST_F(Form8Test, RenameReachesTheFileOnSave) {
    Load(FleetImage());
    // Kept to show further down that a rename changes LoadedSave alone until WriteSave runs.
    const QByteArray before = File->Read();
    {
        Form8 form;
        Rename(&form, QStringLiteral("ＡＢ"));
        Next(&form, 10);
        Rename(&form, QStringLiteral("Ｘ艦隊"));
    }
    EXPECT_EQ(LoadedSave.Data.Platoon.Name[60].Text(), Padded(QStringLiteral("ＡＢ")));
    // Platoons 61 to 69 must still have the names of fleets 1 to 9, and those below 60 their own.
    // This also shows that renaming fleet 10, which has no platoon record, spilled into none of
    // the table.
    for (int i = 0; i < kPlatoonCount; ++i) {
        if (i != 60) {
            EXPECT_EQ(LoadedSave.Data.Platoon.Name[i].Text(),
                      Padded(i >= 60 ? FleetName(i - 60) : PlatoonName(i)));
        }
    }
    {
        Form7 platoons;
        // The cursor was left at 10 by the fleet screen. Sixty clicks end at 60 because the
        // platoon screen starts from 0 as well, and the assertion makes sure the right record is
        // on screen before its name is read.
        Click(&platoons, "Command4", 60);
        ASSERT_EQ(LoadedSave.Data.RecordCursor, 60);
        EXPECT_EQ(Text1(&platoons)->text(), Padded(QStringLiteral("ＡＢ")));
    }
    EXPECT_EQ(File->Read(), before);
    WriteSave(LoadedSave);
    const QByteArray saved = File->Read();
    // The name field takes 18 bytes of Shift-JIS filled up with spaces. ＡＢ is 4 bytes and 14
    // spaces; Ｘ艦隊 below is 6 bytes and 12 spaces.
    EXPECT_EQ(NameBytesAt(saved, 12375), QByteArray("\x82\x60\x82\x61").leftJustified(18, ' '));
    EXPECT_EQ(NameBytesAt(saved, 12895),
              QByteArray("\x82\x77\x8a\xcd\x91\xe0").leftJustified(18, ' '));
    // Reading the file back into LoadedSave replaces the names held in memory, so the last two
    // checks see what was stored.
    LoadImage(LoadedSave, *File);
    EXPECT_EQ(LoadedSave.Data.Platoon.Name[60].Text(), Padded(QStringLiteral("ＡＢ")));
    EXPECT_EQ(LoadedSave.Data.Fleet.Name[10].Text(), Padded(QStringLiteral("Ｘ艦隊")));
}

// A platoon renamed on the platoon screen shows its new name here, saved or
// not.
TEST_F(Form8Test, ShowsPlatoonNamesAsRenamed) {
    Load(FleetImage());
    {
        Form7 platoons;
        // Four steps reach platoon 4 = 3 * 1 + 1, the second platoon of fleet 1, whose name
        // appears in Label1_15 once this screen has moved on one fleet.
        Click(&platoons, "Command4", 4);
        Rename(&platoons, QStringLiteral("新しい小隊"));
    }
    Form8 form;
    Next(&form);
    EXPECT_EQ(ScreenTest::Find<QLabel>(&form, QStringLiteral("Label1_15"))->text(),
              Padded(QStringLiteral("新しい小隊")));
}

// Nothing a fleet record holds calls up Form5: not an image of FF bytes, not
// platoons whose ship and unit types are unknown, not platoon slots beyond
// the table.
TEST_F(Form8Test, NeverCallsUpForm5) {
    QByteArray ff = BlankImage(kMinFileSize, '\xFF');
    // In an image of FF bytes each ship number reads as -1, which is no fleet. Giving fleet 1 the
    // number 3 lets "→" leave fleet 0 once; the other two clicks stop before fleet 2.
    WriteS16Le(ff, FleetField(1, kFleetShipNo), 3);
    Load(ff);
    {
        Form8 form;
        EXPECT_EQ(Shown(&form)[9], QStringLiteral("行動終了"));
        EXPECT_EQ(Shown(&form).mid(13), (QStringList{kDashes, kDashes, kDashes}));
        Next(&form, 3);
        Previous(&form, 3);
    }
    QByteArray image = FleetImage();
    WriteU8(image, BattleshipField(0, kBattleshipShipType), 255);
    WriteU8(image, MsField(0, kMsUnitType), 52);
    PutFleet(image, {0, 1, 0, 0, 70, 200, 0, 257, QStringLiteral("A")});
    Load(image);
    Form8 form;
    EXPECT_EQ(Shown(&form).mid(13), (QStringList{kDashes, kDashes, Padded(PlatoonName(0))}));
    // Twenty-five clicks are more than the 19 steps between the ends, so each way passes through
    // all the fleets and also presses the arrow at the end of the table.
    Next(&form, 25);
    Previous(&form, 25);
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
}
