// A monkey over every editor on one save: a fixed-seed random sequence of a
// few thousand clicks, typed texts, list picks and arrow presses, opening and
// closing the editors from a loaded main menu, then "データセーブ".
//
// After every action only the fields that the open editor owns may have
// changed in LoadedSave, and only at the record it shows, within their
// clamps. After the save the file has its length, every byte that no editor
// owns is as it was, and the owned bytes are what LoadedSave holds.
#include "input/NumericInput.h"
#include "screens/Form2.h"
#include "screens/Form3.h"
#include "screens/Form4.h"
#include "screens/Form6.h"
#include "screens/Form7.h"
#include "screens/Form8.h"
#include "screens/Form9.h"

#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "catalogues/ScenarioCatalogue.h"
#include "catalogues/ShipTypeCatalogue.h"
#include "catalogues/StatusWords.h"
#include "catalogues/UnitTypeCatalogue.h"
#include "format/SaveLayout.h"
#include "format/ShiftJis.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenConventions.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Fixture;
using namespace SaveLayout;

namespace {

// The seed fixes the stream of std::mt19937, but the mapping that std::uniform_int_distribution
// makes of it is left to the standard library. A run repeats exactly with the same library;
// another library may give another sequence from the same seed.
constexpr unsigned kSeed = 19790415u;
// Counts passes of the loop in RunSession(), including those that end in an early close and those
// that find no control to act on, so the number of real edits is lower. Lowering it can make the
// reach checks at the end of the test fail.
constexpr int kActionCount = 3000;
// Bytes after the layout that the game may keep and the editor must not touch.
constexpr qsizetype kTrailingBytes = 171;

// ---------------------------------------------------------------------------
// The fixture save.

std::uint8_t Byte(int value) {
    return static_cast<std::uint8_t>(value);
}

// An MS slot the fixture leaves empty (unit type 255).
bool EmptyMsSlot(int m) {
    // Slots 3, 10, 17 and so on. MonkeyImage() asks this twice, once to blank the slot and once to
    // keep platoons from naming it as a member, so both places follow a change of the pattern.
    return m % 7 == 3;
}

// The pattern image with codes every screen knows, so that no screen calls
// up Form5: a known scenario; MS and battleship types from the catalogues
// (some empty slots, some alias codes); platoons whose home ship and members
// have known types; one platoon and one fleet entry that end the ranges the
// name screens step through. Half of the names are real texts, the others
// keep the pattern's bytes, many of which are no Shift-JIS.
QByteArray MonkeyImage() {
    QByteArray image = PatternImage(static_cast<qsizetype>(kMinFileSize) + kTrailingBytes);
    WriteU8(image, kScenarioCode, ScenarioAt(4).Code);
    WriteU8(image, kTurnsElapsed, 3);

    // An alias is a code that UnitTypeByCode() resolves to an entry whose own Code is another one.
    // They are gathered by trying the codes below kEmptySlot, so the fixture follows the catalogue
    // without a list of its own.
    std::vector<std::uint8_t> aliasCodes;
    for (int code = 0; code < kEmptySlot; ++code) {
        const UnitTypeEntry* entry = UnitTypeByCode(Byte(code));
        if (entry != nullptr && entry->Code != code) {
            aliasCodes.push_back(Byte(code));
        }
    }
    for (int m = 0; m < kMsCount; ++m) {
        // Types run through the catalogue in order and start again at its end. The test for an
        // empty slot comes before the one for an alias: slot 38 meets both (38 % 7 is 3, 38 % 11
        // is 5) and ends up empty, while slot 5 gets an alias.
        std::uint8_t type = UnitTypeAt(m % kUnitTypeCount).Code;
        if (EmptyMsSlot(m)) {
            type = kEmptySlot;
        } else if (m % 11 == 5 && !aliasCodes.empty()) {
            type = aliasCodes[static_cast<std::size_t>(m) % aliasCodes.size()];
        }
        WriteU8(image, MsField(m, kMsUnitType), type);
    }
    if (kMsCount > 9) {
        // Slot 9 is not one of the empty ones (9 % 7 is 2), so this gives an MS that has a type
        // but kEmptySlot as its platoon number.
        WriteU8(image, MsField(9, kMsPlatoonNo), kEmptySlot);
    }

    // Battleships 16 and 17 are empty slots; no platoon has them as home.
    for (int b = 0; b < kBattleshipCount; ++b) {
        const bool empty = b == 16 || b == 17;
        // The index itself serves as the type code here, without a look into the catalogue, so the
        // codes from 0 to kShipTypeCount - 1 must be known ship types.
        WriteU8(image, BattleshipField(b, kBattleshipShipType),
                empty ? kEmptySlot : Byte(b % kShipTypeCount));
    }

    for (int p = 0; p < kPlatoonCount; ++p) {
        // The remainder lies in 0 to 15, which keeps platoons off the empty battleships 16 and 17.
        // Platoon 7 gets 35 % 16, which is 3.
        std::uint8_t home = Byte((p * 5) % 16);
        if (p % 9 == 8) {
            home = 200; // no battleship index: shown as dashes
        }
        if (p == 68) {
            home = kEmptySlot; // ends the range of "→"
        }
        WriteU8(image, PlatoonField(p, kPlatoonHomeShip), home);
        // Written after both overrides of home, so the boarded ship repeats them: platoon 8 is
        // aboard 200 and platoon 68 aboard kEmptySlot. Platoons 0, 3, 6 and so on are aboard no
        // ship.
        WriteU8(image, PlatoonField(p, kPlatoonBoardedShip), p % 3 == 0 ? kEmptySlot : home);
        const std::size_t members[] = {kPlatoonMs1, kPlatoonMs2, kPlatoonMs3};
        for (int j = 0; j < 3; ++j) {
            // Platoons take the MS slots three at a time and wrap at kMsCount. Platoon 1 asks for
            // 3, 4 and 5; slot 3 is empty and (1 + 0) % 5 is 1, so its first member becomes 230,
            // while a remainder of 0 would give kEmptySlot.
            int ms = (p * 3 + j) % kMsCount;
            if (EmptyMsSlot(ms)) {
                ms = (p + j) % 5 == 0 ? kEmptySlot : 230; // 230: no MS index
            }
            WriteU8(image, PlatoonField(p, members[j]), Byte(ms));
        }
        if (p % 2 == 0) {
            PutName(image, PlatoonField(p, kPlatoonName), QStringLiteral("第%1小隊").arg(p));
        }
    }

    const std::int16_t statuses[] = {kFleetStatusNotActed, kFleetStatusInBase, kFleetStatusDone};
    for (int f = 0; f < kFleetCount; ++f) {
        // Fleet 18 gets -1 as its ship number, which ends the range of the arrows. The test
        // expects fleet 17 as the last one reached, so moving this entry means changing that
        // number too.
        WriteS16Le(image, FleetField(f, kFleetShipNo), static_cast<std::int16_t>(f == 18 ? -1 : f));
        // The first kSharedRecordCount fleets share their records with platoons, which the loop
        // above has filled, so their platoon fields are left as they are. The later fleets have
        // records of their own and get all three.
        if (f >= kSharedRecordCount) {
            WriteU8(image, FleetField(f, kFleetPlatoon1), Byte(f * 3));
            WriteU8(image, FleetField(f, kFleetPlatoon2), f % 4 == 0 ? kEmptySlot : Byte(f + 50));
            WriteU8(image, FleetField(f, kFleetPlatoon3), Byte(f * 7));
        }
        // Fleets 3, 7, 11 and so on keep the pattern's status bytes, so the screens also meet
        // statuses that were not picked from the list above. Fleet 5 gets statuses[2], the done
        // status.
        if (f % 4 != 3) {
            WriteS16Le(image, FleetField(f, kFleetStatus), statuses[f % 3]);
        }
        if (f % 3 != 1) {
            // This runs after the platoon loop, so in a shared record the fleet's name replaces
            // the one a platoon was given. Fleets 1, 4, 7 and so on keep what is there.
            PutName(image, FleetField(f, kFleetName), QStringLiteral("艦隊ＶＯＲ%1").arg(f));
        }
    }
    return image;
}

// The bytes of the file that "データセーブ" writes: item counts, the
// battleship and MS fields, platoon and fleet names.
std::vector<bool> OwnedBytes(qsizetype size) {
    std::vector<bool> owned(static_cast<std::size_t>(size), false);
    // A span's End is one past its last byte, as std::fill needs it. Bytes outside the spans stay
    // false, and the test then demands that the save leaves them as they were.
    for (const ByteSpan& span : EditableFieldSpans()) {
        std::fill(owned.begin() + span.Begin, owned.begin() + span.End, true);
    }
    return owned;
}

// ---------------------------------------------------------------------------
// What changed in LoadedSave between two moments.

enum class Field {
    ItemCount,
    // ExpectOwnedChangesOnly() has no case for the platoon and registration numbers of an MS, so a
    // change of either fails whichever editor is open.
    MsPlatoonNo,
    MsRegNo,
    MsUnitType,
    MsAp,
    MsExp,
    ShipRegNo,
    ShipType,
    ShipAp,
    ShipExp,
    PlatoonName,
    FleetName,
    // The two "Other" values gather the columns besides the name. They are told apart no further
    // because no editor may change them; a failure then names the table and the record.
    PlatoonOther,
    FleetOther,
    Header,
    Cursor,
};

const char* FieldName(Field field) {
    // at() throws for a missing key, so a new Field value needs its text here as well, or the
    // report of its first change ends in an exception.
    static const std::map<Field, const char*> names = {
        {Field::ItemCount, "ItemCounts"},
        {Field::MsPlatoonNo, "Ms.PlatoonNo"},
        {Field::MsRegNo, "Ms.RegNo"},
        {Field::MsUnitType, "Ms.UnitType"},
        {Field::MsAp, "Ms.Ap"},
        {Field::MsExp, "Ms.Exp"},
        {Field::ShipRegNo, "Battleship.RegNo"},
        {Field::ShipType, "Battleship.ShipType"},
        {Field::ShipAp, "Battleship.Ap"},
        {Field::ShipExp, "Battleship.Exp"},
        {Field::PlatoonName, "Platoon.Name"},
        {Field::FleetName, "Fleet.Name"},
        {Field::PlatoonOther, "Platoon (not Name)"},
        {Field::FleetOther, "Fleet (not Name)"},
        {Field::Header, "header, path or backup state"},
        {Field::Cursor, "RecordCursor"},
    };
    return names.at(field);
}

// Index is the record or count that differs. Two kinds have no such entry: Header uses 0, and
// Cursor carries the position the cursor moved to.
struct Change {
    Field What;
    int Index;
};

// Here a is the earlier state and b the later one. Columns are compared one by one, and a
// difference in a column that has no line here goes unnoticed, so a new member of SaveData needs
// one too.
std::vector<Change> Changes(const SaveData& a, const SaveData& b) {
    std::vector<Change> out;
    // The loop takes its length from x and reads y at the same index, so both columns must have
    // the same size. Each differing entry adds one Change; a column that is equal adds nothing.
    const auto compare = [&out](Field field, const auto& x, const auto& y) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (x[i] != y[i]) {
                out.push_back({field, static_cast<int>(i)});
            }
        }
    };
    compare(Field::ItemCount, a.ItemCounts, b.ItemCounts);
    compare(Field::MsPlatoonNo, a.Ms.PlatoonNo, b.Ms.PlatoonNo);
    compare(Field::MsRegNo, a.Ms.RegNo, b.Ms.RegNo);
    compare(Field::MsUnitType, a.Ms.UnitType, b.Ms.UnitType);
    compare(Field::MsAp, a.Ms.Ap, b.Ms.Ap);
    compare(Field::MsExp, a.Ms.Exp, b.Ms.Exp);
    compare(Field::ShipRegNo, a.Battleship.RegNo, b.Battleship.RegNo);
    compare(Field::ShipType, a.Battleship.ShipType, b.Battleship.ShipType);
    compare(Field::ShipAp, a.Battleship.Ap, b.Battleship.Ap);
    compare(Field::ShipExp, a.Battleship.Exp, b.Battleship.Exp);
    compare(Field::PlatoonName, a.Platoon.Name, b.Platoon.Name);
    compare(Field::FleetName, a.Fleet.Name, b.Fleet.Name);
    const PlatoonTable& p = a.Platoon;
    const PlatoonTable& q = b.Platoon;
    // These columns all report under one Field, so a record with two changed columns appears twice
    // with the same index.
    compare(Field::PlatoonOther, p.PlatoonNo, q.PlatoonNo);
    compare(Field::PlatoonOther, p.X, q.X);
    compare(Field::PlatoonOther, p.Y, q.Y);
    compare(Field::PlatoonOther, p.BoardedShip, q.BoardedShip);
    compare(Field::PlatoonOther, p.HomeShip, q.HomeShip);
    compare(Field::PlatoonOther, p.Ms1, q.Ms1);
    compare(Field::PlatoonOther, p.Ms2, q.Ms2);
    compare(Field::PlatoonOther, p.Ms3, q.Ms3);
    compare(Field::PlatoonOther, p.Status, q.Status);
    const FleetTable& f = a.Fleet;
    const FleetTable& g = b.Fleet;
    compare(Field::FleetOther, f.ShipNo, g.ShipNo);
    compare(Field::FleetOther, f.X, g.X);
    compare(Field::FleetOther, f.Y, g.Y);
    compare(Field::FleetOther, f.Platoon1, g.Platoon1);
    compare(Field::FleetOther, f.Platoon2, g.Platoon2);
    compare(Field::FleetOther, f.Platoon3, g.Platoon3);
    compare(Field::FleetOther, f.Status, g.Status);
    if (a.SavePath != b.SavePath || a.ScenarioCode != b.ScenarioCode ||
        a.TurnsElapsed != b.TurnsElapsed || a.Year != b.Year || a.Month != b.Month ||
        a.Day != b.Day || a.Score != b.Score) {
        out.push_back({Field::Header, 0});
    }
    if (a.RecordCursor != b.RecordCursor) {
        // Unlike the tables, the index here is a value: a move from record 4 to 5 is reported as
        // Cursor with 5.
        out.push_back({Field::Cursor, b.RecordCursor});
    }
    return out;
}

// ---------------------------------------------------------------------------
// The editors and their controls, by objectName.

enum class Editor { Form3, Form4, Form6, Form7, Form8, Form9 };

// The object names differ between the forms: Form4 goes back with Command2 and applies with
// Command1, the others the other way round. Code that drives an editor therefore takes its names
// from this table and does not assume a pattern.
struct EditorControls {
    Editor Kind;
    const char* Name;
    const char* Back;  // "戻る"
    const char* Apply; // "数値変更", "名称変更", "決定"
    const char* Left;  // "←", or nullptr
    const char* Right; // "→", or nullptr
    // The order carries meaning. Apply() takes the text at position i of Form3 as count i, and in
    // Form4 and Form6 the first text as AP and the second as EXP.
    std::vector<const char*> Boxes;
    const char* Combo; // or nullptr
    // Must be at least 1 where Left is set, because EditorAction() hands it to Pick(). It is 0 for
    // the editors without arrows, which do not get that far.
    int Records;       // entries the arrows step through
};

// The order matters: Monkey::Run() picks by position, with Form9 last at position 5. A new editor
// changes that arithmetic as well as the list.
const std::vector<EditorControls>& Editors() {
    // clang-format off
    static const std::vector<EditorControls> editors = {
        {Editor::Form3, "Form3", "Command1", "Command2", nullptr, nullptr,
         {"Text1", "Text2", "Text3", "Text4", "Text5"}, nullptr, 0},
        {Editor::Form4, "Form4", "Command2", "Command1", "Command3", "Command4",
         {"Text1", "Text2"}, "Combo1", kMsCount},
        {Editor::Form6, "Form6", "Command1", "Command2", "Command3", "Command4",
         {"Text1", "Text2"}, "Combo1", kBattleshipCount},
        {Editor::Form7, "Form7", "Command1", "Command2", "Command3", "Command4",
         {"Text1"}, nullptr, kPlatoonCount},
        {Editor::Form8, "Form8", "Command1", "Command2", "Command3", "Command4",
         {"Text1"}, nullptr, kFleetCount},
        {Editor::Form9, "Form9", "Command1", "Command2", nullptr, nullptr,
         {}, "Combo1", 0},
    };
    // clang-format on
    return editors;
}

// Builds the editor as the main menu's button does.
std::unique_ptr<QDialog> MakeEditor(Editor kind, QWidget* menu) {
    // The returned pointer owns the editor although the menu is passed in. A Qt child that is
    // deleted takes itself out of its parent, so the editor has to go before the menu does, as
    // RunSession() arranges.
    switch (kind) {
    case Editor::Form3:
        return std::make_unique<Form3>(menu);
    case Editor::Form4:
        return std::make_unique<Form4>(menu);
    case Editor::Form6:
        return std::make_unique<Form6>(menu);
    case Editor::Form7:
        return std::make_unique<Form7>(menu);
    case Editor::Form8:
        return std::make_unique<Form8>(menu);
    case Editor::Form9:
        return std::make_unique<Form9>(menu);
    }
    // Reached only by a value outside the enum, since the named editors return above. A new editor
    // needs its own case.
    return nullptr;
}

// ---------------------------------------------------------------------------
// The texts the monkey types.

const QStringList& FixedTexts() {
    // The numbers come in pairs around a limit: 1999 and 2000 for EXP, 10000 and 10001 for AP,
    // 30001 and 30002 for item counts, 32767 and 32768 for the 16-bit range. When a clamp in
    // Apply() changes, its pair here should move with it.
    static const QStringList texts = {
        // Numbers at the edges of the 16-bit range and of every clamp.
        QStringLiteral("-32769"),
        QStringLiteral("-32768"),
        QStringLiteral("-1"),
        QStringLiteral("0"),
        QStringLiteral("1"),
        QStringLiteral("1999"),
        QStringLiteral("2000"),
        QStringLiteral("9999"),
        QStringLiteral("10000"),
        QStringLiteral("10001"),
        QStringLiteral("30001"),
        QStringLiteral("30002"),
        QStringLiteral("32767"),
        QStringLiteral("32768"),
        QStringLiteral("12.5"),
        QStringLiteral("１２３"),
        QStringLiteral("－５"),
        QStringLiteral(" 42 "),
        QStringLiteral("+7"),
        QStringLiteral("2.5"),
        QStringLiteral("-0.5"),
        QStringLiteral("1,000"),
        QStringLiteral("1e3"),
        QStringLiteral("0x1F"),
        // Letters and names.
        QStringLiteral("abc"),
        QStringLiteral("ＶＯＲＭＥＬ"),
        QStringLiteral("第３小隊"),
        QStringLiteral("ｶﾀｶﾅﾉﾅﾏｴ"),
        QStringLiteral("①髙～"),
        QStringLiteral("アイウエオカキクケコ"),
        QString(),
        QStringLiteral("   "),
        // Characters code page 932 has no form for.
        QStringLiteral("한"),
        QStringLiteral("😀"),
        QStringLiteral("a😀b"),
        QStringLiteral("小隊한"),
    };
    return texts;
}

// A small mix of what a player types: ASCII, full-width, half-width kana.
const QString kTypedPool = QStringLiteral("abcXYZ019 -+.ＡＢＣ０１２あいう漢字艦隊小隊ｱｲｳﾞ");

// ---------------------------------------------------------------------------

class Monkey {
public:
    // The menu, the save and the original image are held by reference, so they must outlive the
    // monkey. Seeding happens here, once, and a second call of Run() would go on from where the
    // generator stands.
    Monkey(Form2& menu, const TempSave& save, const QByteArray& original)
        : Rng(kSeed), Menu(menu), Save(save), Original(original) {}

    void Run() {
        int session = 0;
        // An ASSERT in a helper leaves only that helper, so the loop has to ask for a fatal
        // failure itself. It does come to an end, because a session that gets as far as its steps
        // uses up at least one action.
        while (Actions < kActionCount && !::testing::Test::HasFatalFailure()) {
            // Form9 gets fewer visits: it offers little more than its box.
            const std::size_t which = static_cast<std::size_t>(Pick(11));
            // Pick(11) gives 0 to 10, and halving it gives 0 to 5. The first five editors own two
            // numbers each (0 and 1 mean Form3, 8 and 9 mean Form8), while Form9 owns only 10, so
            // it comes up in one session of eleven.
            const EditorControls& editor = Editors()[std::min<std::size_t>(which / 2, 5)];
            RunSession(editor, ++session);
        }
        Sessions = session;
    }

    int Sessions = 0;
    int Actions = 0;
    // Filled by ExpectOwnedChangesOnly(), which counts a change before judging it. The test reads
    // it with operator[], so a kind that did not occur reads as 0.
    std::map<Field, int> ChangeCounts;
    // The highest record each browsing editor showed.
    std::map<Editor, int> LastReached;

private:
    // Gives 0 to n - 1. The distribution needs its lower bound to be no higher than its upper one,
    // so n must be at least 1; callers with a list that may be empty check it first.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Rng); }
    // Chance(3) is true for the picks 0, 1 and 2 out of 100.
    bool Chance(int percent) { return Pick(100) < percent; }

    // One text in ten is a long one, two in ten are short mixes of 1 to 20 characters, and the
    // other seven come from the fixed list, where the edge cases are.
    QString RandomText() {
        switch (Pick(10)) {
        case 0: {
            // A long text: more than any box or name holds.
            QString text;
            for (int i = 0; i < 200; ++i) {
                // Taking one QChar at a time works because the characters in the pool fit in a
                // single UTF-16 unit. A character such as an emoji would be split here; those
                // belong in FixedTexts().
                text += kTypedPool.at(Pick(static_cast<int>(kTypedPool.size())));
            }
            return text;
        }
        case 1:
        case 2: {
            QString text;
            const int length = 1 + Pick(20);
            for (int i = 0; i < length; ++i) {
                text += kTypedPool.at(Pick(static_cast<int>(kTypedPool.size())));
            }
            return text;
        }
        default:
            return FixedTexts().at(Pick(static_cast<int>(FixedTexts().size())));
        }
    }

    // Types into a box: Latin-1 text key by key, anything else as the input
    // method commits it. Half the time the box is emptied first.
    void TypeInto(QLineEdit* box, const QString& text) {
        // Without the clearing, the text goes in at the caret and mixes with what the box shows,
        // which gives numbers and names that no list has. Ctrl+A with Backspace clears by
        // keyboard, as a player would.
        if (Chance(50)) {
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Backspace);
        }
        // Also true for an empty text, since all_of() holds for an empty range. keyClicks() then
        // types nothing, and the box stays empty if it was cleared before.
        const bool latin1 =
            std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
        if (latin1) {
            QTest::keyClicks(box, text);
        } else {
            // The commit hands over the whole text in one event, so the two halves of an emoji
            // arrive together.
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QCoreApplication::sendEvent(box, &commit);
        }
    }

    // The three ways are the direct call, the keyboard and the mouse. A QPushButton answers Return
    // only as a default or auto-default button, so turning that off in an editor would leave some
    // presses without effect and fail the checks that follow.
    void Press(QPushButton* button) {
        switch (Pick(3)) {
        case 0:
            button->click();
            break;
        case 1:
            QTest::keyClick(button, Qt::Key_Return);
            break;
        default:
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
    }

    template <typename T> T* Control(QDialog* form, const char* name) {
        return ScreenTest::Find<T>(form, QString::fromLatin1(name));
    }

    // Keeps the order of editor.Boxes but leaves out hidden boxes, so a position in the result
    // matches one in the table only while the boxes before it are visible.
    std::vector<QLineEdit*> VisibleBoxes(QDialog* form, const EditorControls& editor) {
        std::vector<QLineEdit*> boxes;
        for (const char* name : editor.Boxes) {
            auto* box = Control<QLineEdit>(form, name);
            if (box != nullptr && box->isVisible()) {
                boxes.push_back(box);
            }
        }
        return boxes;
    }

    // Null means that the editor has no combo box or does not show it now. The callers treat both
    // alike, as one target fewer.
    QComboBox* VisibleCombo(QDialog* form, const EditorControls& editor) {
        if (editor.Combo == nullptr) {
            return nullptr;
        }
        auto* combo = Control<QComboBox>(form, editor.Combo);
        return combo != nullptr && combo->isVisible() ? combo : nullptr;
    }

    void RunSession(const EditorControls& editor, int session) {
        SCOPED_TRACE(::testing::Message() << "session " << session << ", " << editor.Name);
        // A random cursor from 0 to 255 is planted so that the checks below can tell an editor
        // that sets it from one that leaves it. Starting from 0 would prove nothing about the
        // reset.
        LoadedSave.Data.RecordCursor = Byte(Pick(256));
        const int cursorBefore = LoadedSave.Data.RecordCursor;

        // As the menu's button does: hide the menu, build the editor afresh,
        // show it.
        Menu.hide();
        // Taken before the constructor runs, so that whatever building the editor does to the data
        // shows up in the comparison.
        SaveData before = LoadedSave.Data;
        std::unique_ptr<QDialog> form = MakeEditor(editor.Kind, &Menu);
        ASSERT_EQ(form->objectName(), QString::fromLatin1(editor.Name));
        if (editor.Kind == Editor::Form3 || editor.Kind == Editor::Form9) {
            EXPECT_EQ(LoadedSave.Data.RecordCursor, cursorBefore);
        } else {
            EXPECT_EQ(LoadedSave.Data.RecordCursor, 0) << "the editor opens on its first record";
        }
        // The cursor has been judged just above, and for the browsing editors it is expected to
        // move to 0. Taking it over keeps ExpectNoChange() from reporting that move as a fault.
        before.RecordCursor = LoadedSave.Data.RecordCursor;
        ExpectNoChange(before, "opening");
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

        // Between 10 and 99 steps, unless the early close or the overall action count ends the
        // session first.
        const int length = 10 + Pick(90);
        for (int step = 0; step < length && Actions < kActionCount; ++step) {
            ++Actions;
            if (Chance(3)) {
                break; // closed early
            }
            if (editor.Kind == Editor::Form9) {
                ScenarioAction(form.get(), editor);
            } else {
                EditorAction(form.get(), editor);
            }
            // A fatal failure in an action returns only from the action. Leaving here skips the
            // closing checks, and the unique_ptr still deletes the editor.
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }

        // Close the editor: "戻る", Escape (the title-bar close) or reject().
        const SaveData open = LoadedSave.Data;
        switch (Pick(3)) {
        case 0:
            QTest::mouseClick(Control<QPushButton>(form.get(), editor.Back), Qt::LeftButton);
            break;
        case 1:
            QTest::keyClick(form.get(), Qt::Key_Escape);
            break;
        default:
            form->reject();
            break;
        }
        EXPECT_FALSE(form->isVisible()) << "the editor stays open after it was closed";
        ExpectNoChange(open, "closing");
        // The editor is destroyed before the menu comes back, so the next session starts with a
        // new one. The two counters are then checked per session, which ties an error screen to
        // the session that raised it.
        form.reset();
        Menu.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(ScreenTest::UnexpectedErrorShown, 0);
        ASSERT_EQ(ScreenTest::EndProgramCalls, 0);
    }

    // One random action on a browsing or item-count editor.
    void EditorAction(QDialog* form, const EditorControls& editor) {
        SCOPED_TRACE(::testing::Message() << "action " << Actions);
        const SaveData before = LoadedSave.Data;
        const int cursor = LoadedSave.Data.RecordCursor;
        // The list of messages grows over the whole run, so the checks compare its length with
        // this one and do not expect it to be empty.
        const qsizetype messages = ScreenTest::Messages.size();
        const int roll = Pick(100);
        std::string what;
        // Of the 100 rolls, 0 to 29 type, 30 to 54 press arrows, 55 to 79 apply, 80 to 89 use the
        // list and 90 to 99 press an editing key. Form3 has no arrows, so its rolls from 30 to 54
        // fall through to apply.
        if (roll < 30) {
            const auto boxes = VisibleBoxes(form, editor);
            QComboBox* combo = VisibleCombo(form, editor);
            const int targets = static_cast<int>(boxes.size()) + (combo != nullptr ? 1 : 0);
            if (targets == 0) {
                return;
            }
            const int target = Pick(targets);
            const QString text = RandomText();
            what = "typing \"" + text.toStdString() + "\"";
            // Targets are numbered with the boxes first and the combo box last. With two boxes, 0
            // and 1 are the boxes and 2 is the combo box, whose line edit exists only while the
            // box is editable.
            TypeInto(target < static_cast<int>(boxes.size())
                         ? boxes[static_cast<std::size_t>(target)]
                         : combo->lineEdit(),
                     text);
        } else if (roll < 55 && editor.Left != nullptr) {
            // Arrows, now and then many in a row to reach far records and
            // both ends.
            const bool right = Chance(65);
            // In three cases of ten the arrow is pressed from 1 to editor.Records times, otherwise
            // once. Together with the lean to the right this brings the monkey to the ends of the
            // tables, which the test demands through LastReached.
            const int times = Chance(30) ? 1 + Pick(editor.Records) : 1;
            what = std::string(right ? "→" : "←") + " x" + std::to_string(times);
            auto* arrow = Control<QPushButton>(form, right ? editor.Right : editor.Left);
            for (int i = 0; i < times; ++i) {
                Press(arrow);
                // Checked after each press and not only after the run of them, so a cursor that
                // leaves its range and comes back is still caught.
                ExpectCursorInRange(editor);
            }
        } else if (roll < 80) {
            // The text is more than a label for the trace: the message check at the end of this
            // method compares against it, so both must change together.
            what = "apply";
            Apply(form, editor);
        } else if (roll < 90) {
            QComboBox* combo = VisibleCombo(form, editor);
            if (combo == nullptr) {
                return;
            }
            if (Chance(50)) {
                const int index = Pick(combo->count());
                what = "picking list entry " + std::to_string(index);
                // setCurrentIndex() raises currentIndexChanged, and only if the index differs, but
                // not activated. An editor that listened to activated alone would miss this pick.
                combo->setCurrentIndex(index);
            } else {
                const bool down = Chance(50);
                what = down ? "key Down in the list" : "key Up in the list";
                QTest::keyClick(combo, down ? Qt::Key_Down : Qt::Key_Up);
            }
        } else {
            const auto boxes = VisibleBoxes(form, editor);
            if (boxes.empty()) {
                return;
            }
            static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right,     Qt::Key_Home,
                                           Qt::Key_End,  Qt::Key_Backspace, Qt::Key_Delete};
            const Qt::Key key = keys[Pick(6)];
            what = "key " + std::to_string(static_cast<int>(key));
            QTest::keyClick(boxes[static_cast<std::size_t>(Pick(static_cast<int>(boxes.size())))],
                            key);
        }
        SCOPED_TRACE(what);
        // The cursor from before the action is passed, because an edit belongs to the record that
        // was on screen when the action began, even if an arrow has moved on since.
        ExpectOwnedChangesOnly(editor, before, cursor);
        // Only a rename in Form7 or Form8 may be refused with a message, and Apply() checks those
        // cases itself. After any other action the list must have its old length.
        if (what != "apply" || (editor.Kind != Editor::Form7 && editor.Kind != Editor::Form8)) {
            EXPECT_EQ(ScreenTest::Messages.size(), messages) << "a message without a rename";
        }
    }

    // "数値変更" or "名称変更", with the checks of what it must store.
    void Apply(QDialog* form, const EditorControls& editor) {
        const int n = LoadedSave.Data.RecordCursor;
        const auto boxes = VisibleBoxes(form, editor);
        QStringList texts;
        // The texts are read before the press, since applying rewrites the boxes with the stored
        // values and what was typed would be lost to the checks.
        for (QLineEdit* box : boxes) {
            texts << box->text();
        }
        const qsizetype messages = ScreenTest::Messages.size();
        const SaveData before = LoadedSave.Data;
        Press(Control<QPushButton>(form, editor.Apply));

        // A position without a visible box counts as a text that does not convert, so the checks
        // below then expect the old value to be kept.
        const auto converts = [&texts](int i) {
            return i < texts.size() && Input::TextToInt16(texts[i]).has_value();
        };
        const auto shows = [&](const char* box, int value) {
            // Compares with the stored value, not with the typed text: a number beyond its clamp
            // must be replaced in the box by what was really stored.
            EXPECT_EQ(Control<QLineEdit>(form, box)->text(), Input::NumberText(value)) << box;
        };
        switch (editor.Kind) {
        case Editor::Form3:
            // Every count up to the first text that is no number is stored
            // within its clamp; all boxes show what is stored.
            for (int i = 0; i < kItemCountCount; ++i) {
                // With "5", "abc" and "7" in the first three boxes, count 0 is taken, the pass
                // ends at count 1, and the "7" must not be stored although it is a number.
                if (!converts(i)) {
                    // The pass ended here: this count and those after it
                    // keep what was stored.
                    for (int j = i; j < kItemCountCount; ++j) {
                        EXPECT_EQ(LoadedSave.Data.ItemCounts[j], before.ItemCounts[j])
                            << "count " << j;
                    }
                    break;
                }
                EXPECT_GE(LoadedSave.Data.ItemCounts[i], 0) << "count " << i;
                EXPECT_LE(LoadedSave.Data.ItemCounts[i], 30001) << "count " << i;
            }
            // Holds for refused texts too: the "abc" in a box must have given way to the stored
            // count, also in the boxes after it.
            for (int i = 0; i < kItemCountCount; ++i) {
                shows(editor.Boxes[static_cast<std::size_t>(i)], LoadedSave.Data.ItemCounts[i]);
            }
            break;
        case Editor::Form4:
        case Editor::Form6: {
            const bool ms = editor.Kind == Editor::Form4;
            // Judged on the state before the press. In an empty slot nothing may change at all,
            // whatever the boxes hold, and the checks of values and boxes are skipped.
            const bool empty =
                (ms ? before.Ms.UnitType[n] : before.Battleship.ShipType[n]) == kEmptySlot;
            if (empty) {
                EXPECT_TRUE(Changes(before, LoadedSave.Data).empty()) << "apply on an empty slot";
                break;
            }
            const std::int16_t ap =
                ms ? LoadedSave.Data.Ms.Ap[n] : LoadedSave.Data.Battleship.Ap[n];
            const std::int16_t exp =
                ms ? LoadedSave.Data.Ms.Exp[n] : LoadedSave.Data.Battleship.Exp[n];
            const std::int16_t oldAp = ms ? before.Ms.Ap[n] : before.Battleship.Ap[n];
            const std::int16_t oldExp = ms ? before.Ms.Exp[n] : before.Battleship.Exp[n];
            if (converts(0)) {
                EXPECT_GE(ap, 0);
                EXPECT_LE(ap, 10000);
            } else {
                EXPECT_EQ(ap, oldAp) << "AP stored from \"" << texts.value(0).toStdString() << '"';
            }
            // EXP depends on both texts because AP is read first and a text that fails ends the
            // pass. "500" with "abc" stores AP alone; "abc" with "100" stores neither.
            if (converts(0) && converts(1)) {
                EXPECT_GE(exp, 0);
                EXPECT_LE(exp, 1999);
            } else {
                EXPECT_EQ(exp, oldExp) << "EXP stored after a text that is no number";
            }
            shows("Text1", ap);
            shows("Text2", exp);
            break;
        }
        case Editor::Form7:
        case Editor::Form8: {
            const bool platoon = editor.Kind == Editor::Form7;
            const Name18& name =
                platoon ? LoadedSave.Data.Platoon.Name[n] : LoadedSave.Data.Fleet.Name[n];
            const Name18& old = platoon ? before.Platoon.Name[n] : before.Fleet.Name[n];
            // A name left as it was (or as shown: control characters as
            // spaces) is kept with its bytes, even where they do not read as
            // text; only an edited name is checked.
            const QString fitted = FitText(texts.value(0), static_cast<int>(kNameSize));
            // This test has to come before the one for unencodable characters. A stored name whose
            // bytes do not read as text could look like a name to refuse, yet pressing apply on it
            // unedited must keep its bytes and bring no message.
            const bool unchanged = fitted == old.Text() || fitted == Screens::ShownName(old.Text());
            if (unchanged) {
                EXPECT_TRUE(name == old) << "an unchanged name lost its bytes";
                EXPECT_EQ(ScreenTest::Messages.size(), messages);
            } else if (!ShiftJis::Unencodable(texts.value(0)).empty()) {
                EXPECT_TRUE(name == old) << "a refused name was stored";
                // Exactly one message is due for a refused name, and the old name stays. An
                // accepted one brings none and is stored as FitText() cuts or pads it.
                EXPECT_EQ(ScreenTest::Messages.size(), messages + 1) << "no message for a refusal";
            } else {
                EXPECT_EQ(name.Text(), FitText(texts.value(0), static_cast<int>(kNameSize)));
                EXPECT_EQ(ScreenTest::Messages.size(), messages);
            }
            break;
        }
        case Editor::Form9:
            break;
        }
    }

    // Form9: only texts that are no title go into its box, so "決定" never
    // changes the scenario.
    void ScenarioAction(QDialog* form, const EditorControls& editor) {
        auto* combo = Control<QComboBox>(form, editor.Combo);
        const SaveData before = LoadedSave.Data;
        const qsizetype messages = ScreenTest::Messages.size();
        if (Chance(60)) {
            TypeInto(combo->lineEdit(), RandomText());
        } else if (ScenarioByTitle(combo->currentText()) == nullptr) {
            Press(Control<QPushButton>(form, editor.Apply));
            // The file is not saved until the whole run is over, so it must still equal the image
            // it was created from, whatever the other editors have changed in memory.
            EXPECT_EQ(Save.Read(), Original)
                << "\"決定\" on \"" << combo->currentText().toStdString() << "\" wrote the file";
        }
        EXPECT_EQ(ScreenTest::Messages.size(), messages);
        ExpectNoChange(before, "Form9");
    }

    // Reports each difference as a failure of its own and lets the run go on, so one call can show
    // all the fields that an opening or closing touched.
    void ExpectNoChange(const SaveData& before, const char* when) {
        for (const Change& change : Changes(before, LoadedSave.Data)) {
            ADD_FAILURE() << when << " changed " << FieldName(change.What) << " [" << change.Index
                          << "]";
        }
    }

    void ExpectCursorInRange(const EditorControls& editor) {
        const int n = LoadedSave.Data.RecordCursor;
        // Recorded ahead of the checks, and for Form3 as well, where the cursor is just the random
        // value planted by RunSession(). The test reads the entries of the browsing editors only.
        LastReached[editor.Kind] = std::max(LastReached[editor.Kind], n);
        switch (editor.Kind) {
        case Editor::Form4:
            EXPECT_LT(n, kMsCount);
            break;
        case Editor::Form6:
            EXPECT_LT(n, kBattleshipCount);
            break;
        case Editor::Form7:
            // An ASSERT here, unlike for Form4 and Form6, because the next line uses n as an
            // index. The entry that ends the range must not be shown itself: platoon 68 and fleet
            // 18 in this fixture.
            ASSERT_LT(n, kPlatoonCount);
            EXPECT_NE(LoadedSave.Data.Platoon.HomeShip[n], kEmptySlot) << "platoon " << n;
            break;
        case Editor::Form8:
            ASSERT_LT(n, kFleetCount);
            EXPECT_NE(LoadedSave.Data.Fleet.ShipNo[n], kNoFleet) << "fleet " << n;
            break;
        default:
            break;
        }
    }

    // Only the fields the editor owns changed, at the record it showed, and
    // each within its clamp.
    void ExpectOwnedChangesOnly(const EditorControls& editor, const SaveData& before, int cursor) {
        const Editor kind = editor.Kind;
        // Negative for a platoon before the shared ones and kSharedRecordCount or more for one
        // after them, which is why the fleet name case tests both ends before it allows a change.
        const int shared = cursor - kFirstSharedPlatoon; // the fleet that shares a platoon
        for (const Change& change : Changes(before, LoadedSave.Data)) {
            // Counted before the change is judged, so the totals show what happened and not what
            // was permitted.
            ++ChangeCounts[change.What];
            const int i = change.Index;
            bool allowed = false;
            switch (change.What) {
            case Field::ItemCount:
                allowed = kind == Editor::Form3;
                EXPECT_GE(LoadedSave.Data.ItemCounts[i], 0);
                EXPECT_LE(LoadedSave.Data.ItemCounts[i], 30001);
                break;
            case Field::MsUnitType: {
                allowed = kind == Editor::Form4 && i == cursor;
                // The fixture contains alias codes and they may stay where they are. A newly
                // stored type, however, must be the entry's own code, and looking it up and
                // comparing the codes shows that.
                const UnitTypeEntry* entry = UnitTypeByCode(LoadedSave.Data.Ms.UnitType[i]);
                ASSERT_NE(entry, nullptr);
                EXPECT_EQ(entry->Code, LoadedSave.Data.Ms.UnitType[i])
                    << "an alias code was stored";
                break;
            }
            case Field::MsAp:
                allowed = kind == Editor::Form4 && i == cursor;
                EXPECT_GE(LoadedSave.Data.Ms.Ap[i], 0);
                EXPECT_LE(LoadedSave.Data.Ms.Ap[i], 10000);
                break;
            case Field::MsExp:
                allowed = kind == Editor::Form4 && i == cursor;
                EXPECT_GE(LoadedSave.Data.Ms.Exp[i], 0);
                EXPECT_LE(LoadedSave.Data.Ms.Exp[i], 1999);
                break;
            case Field::ShipType:
                allowed = kind == Editor::Form6 && i == cursor;
                EXPECT_TRUE(ShipTypeByCode(LoadedSave.Data.Battleship.ShipType[i]).has_value());
                break;
            case Field::ShipAp:
                allowed = kind == Editor::Form6 && i == cursor;
                EXPECT_GE(LoadedSave.Data.Battleship.Ap[i], 0);
                EXPECT_LE(LoadedSave.Data.Battleship.Ap[i], 10000);
                break;
            case Field::ShipExp:
                allowed = kind == Editor::Form6 && i == cursor;
                EXPECT_GE(LoadedSave.Data.Battleship.Exp[i], 0);
                EXPECT_LE(LoadedSave.Data.Battleship.Exp[i], 1999);
                break;
            case Field::PlatoonName:
                // Renaming in Form8 also renames the platoon that shares the record: fleet 2 and
                // platoon kFirstSharedPlatoon + 2 have one name. Fleets from kSharedRecordCount on
                // have no such partner.
                allowed = (kind == Editor::Form7 && i == cursor) ||
                          (kind == Editor::Form8 && i == cursor + kFirstSharedPlatoon &&
                           cursor < kSharedRecordCount);
                ExpectFittedName(LoadedSave.Data.Platoon.Name[i]);
                break;
            case Field::FleetName:
                // The same link from the other side: a rename in Form7 may reach a fleet only if
                // the platoon on screen is one of the shared ones.
                allowed = (kind == Editor::Form8 && i == cursor) ||
                          (kind == Editor::Form7 && i == shared && shared >= 0 &&
                           shared < kSharedRecordCount);
                ExpectFittedName(LoadedSave.Data.Fleet.Name[i]);
                break;
            case Field::Cursor:
                allowed = kind != Editor::Form3 && kind != Editor::Form9;
                break;
            // Registration and platoon numbers, the other columns and the header end up here.
            // allowed is still false, so a change of any of them fails below.
            default:
                break;
            }
            EXPECT_TRUE(allowed) << editor.Name << " changed " << FieldName(change.What) << " ["
                                 << i << "] while it showed record " << cursor;
        }
        // The records that two tables share keep one name.
        for (int k = 0; k < kSharedRecordCount; ++k) {
            // Runs after actions that changed nothing as well, so an update that reaches one of
            // the two tables and not the other is caught at the action that caused it.
            EXPECT_TRUE(LoadedSave.Data.Platoon.Name[kFirstSharedPlatoon + k] ==
                        LoadedSave.Data.Fleet.Name[k])
                << "platoon " << kFirstSharedPlatoon + k << " and fleet " << k << " differ";
        }
        ExpectCursorInRange(editor);
    }

    static void ExpectFittedName(const Name18& name) {
        // The length is counted in QChars, not bytes. A name of full-width characters can
        // therefore need more bytes than its field has, and ExpectSameNameText() deals with that
        // after the save.
        EXPECT_EQ(name.Text().size(), static_cast<qsizetype>(kNameSize));
        EXPECT_TRUE(ShiftJis::Unencodable(name.Text()).empty())
            << "stored name \"" << name.Text().toStdString() << "\"";
    }

    // One generator feeds all choices. Adding, removing or moving a single Pick() shifts
    // everything after it, which may change which records are reached and which kinds of change
    // occur.
    std::mt19937 Rng;
    Form2& Menu;
    const TempSave& Save;
    const QByteArray& Original;
};

// The name the file holds is the name in memory: the same text, or, where
// the text's Shift-JIS form is longer than the field, the part that fits.
void ExpectSameNameText(const Name18& inFile, const Name18& held, const std::string& where) {
    if (inFile.Text() == held.Text()) {
        return;
    }
    QString kept = inFile.Text();
    // The spaces at the end may be padding behind the part that fitted. They have to go before the
    // comparison, because the name in memory has further characters at that place.
    while (kept.endsWith(QLatin1Char(' '))) {
        kept.chop(1);
    }
    // A difference is excused only if the name is too long for its field. A name of kNameSize
    // full-width characters takes twice that many bytes, so the file can hold no more than its
    // first half.
    EXPECT_GT(ShiftJis::Encode(held.Text()).size(), static_cast<qsizetype>(kNameSize))
        << where << ": the file has \"" << inFile.Text().toStdString() << "\", memory \""
        << held.Text().toStdString() << "\"";
    EXPECT_TRUE(held.Text().startsWith(kept))
        << where << ": the file has \"" << inFile.Text().toStdString() << "\", memory \""
        << held.Text().toStdString() << "\"";
}

std::string At(const char* table, int index) {
    return std::string(table) + " " + std::to_string(index);
}

// Loads the fixture, lets the monkey loose on the data in memory, and only then saves. The file is
// checked byte by byte against the original, parsed again and compared with memory, and saved a
// second time.
TEST(MonkeyTest, RandomEditsAcrossEveryEditorKeepEveryByteTheyDoNotOwn) {
    ScreenTest::Reset();
    LoadedSave = OpenSave{};
    const QByteArray original = MonkeyImage();
    const TempSave save(original);
    // Set before Load(), which takes the file to open from LoadedSave, and after the reset above,
    // which would clear it.
    LoadedSave.Data.SavePath = save.Path;

    Form2 menu;
    menu.Load();
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    ASSERT_EQ(ScreenTest::UnexpectedErrorShown, 0) << "the fixture has an unknown scenario code";

    Monkey monkey(menu, save, original);
    monkey.Run();
    // Stops here because the checks of the file below mean little if the run broke off halfway.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
    EXPECT_EQ(ScreenTest::EndProgramCalls, 0);
    // The sequence reached every kind of edit; a monkey that changes nothing
    // proves nothing.
    for (Field field :
         {Field::ItemCount, Field::MsUnitType, Field::MsAp, Field::MsExp, Field::ShipType,
          Field::ShipAp, Field::ShipExp, Field::PlatoonName, Field::FleetName}) {
        EXPECT_GT(monkey.ChangeCounts[field], 0) << "no change of " << FieldName(field);
    }
    // Its arrows reached the last entry of each table, or the entry before
    // the one that ends the range.
    EXPECT_EQ(monkey.LastReached[Editor::Form4], kMsCount - 1);
    EXPECT_EQ(monkey.LastReached[Editor::Form6], kBattleshipCount - 1);
    // Platoon 68 has kEmptySlot as its home ship and fleet 18 has -1 as its ship number, so the
    // arrows stop one entry earlier, at 67 and 17. Both numbers depend on MonkeyImage().
    EXPECT_EQ(monkey.LastReached[Editor::Form7], 67);
    EXPECT_EQ(monkey.LastReached[Editor::Form8], 17);
    std::cout << "[ monkey   ] " << monkey.Actions << " actions in " << monkey.Sessions
              << " editor sessions\n";

    // "データセーブ" on the main menu.
    ScreenTest::Messages.clear();
    // Holds the state that the file must contain, and shows later that saving left memory alone.
    // The messages were cleared before it because refused names have left theirs in the list.
    const SaveData edited = LoadedSave.Data;
    ScreenTest::Find<QPushButton>(&menu, QStringLiteral("Command7"))->click();
    ASSERT_TRUE(ScreenTest::Messages.isEmpty()) << ScreenTest::Messages.join("\n").toStdString();
    const QByteArray written = save.Read();
    // Has to be an ASSERT, as the loop below reads both images at the same index.
    ASSERT_EQ(written.size(), original.size());

    const std::vector<bool> owned = OwnedBytes(original.size());
    int ownedChanged = 0;
    for (qsizetype i = 0; i < original.size(); ++i) {
        if (owned[static_cast<std::size_t>(i)]) {
            ownedChanged += written[i] != original[i] ? 1 : 0;
        } else {
            EXPECT_EQ(ReadU8(written, static_cast<std::size_t>(i)),
                      ReadU8(original, static_cast<std::size_t>(i)))
                << "byte " << i << " is not the editor's and changed";
        }
    }
    // Guards against a save that writes nothing: the loop above would pass on a file that was left
    // untouched.
    EXPECT_GT(ownedChanged, 0);

    // The owned bytes, read back, are what LoadedSave holds.
    SaveData read;
    // Parses the written bytes directly, without the menu's Load(), so LoadedSave keeps the edited
    // state that the result is compared with.
    ParseSaveImage(reinterpret_cast<const std::uint8_t*>(written.constData()), read);
    EXPECT_EQ(read.ItemCounts, edited.ItemCounts);
    EXPECT_TRUE(read.Ms == edited.Ms) << "the MS table read back differs";
    EXPECT_TRUE(read.Battleship == edited.Battleship) << "the battleship table read back differs";
    for (int p = 0; p < kPlatoonCount; ++p) {
        ExpectSameNameText(read.Platoon.Name[p], edited.Platoon.Name[p], At("platoon", p));
        // Goes further than the text: the raw bytes in the file must be those that the name in
        // memory gives for its field, which also covers names whose bytes are no valid Shift-JIS.
        EXPECT_EQ(read.Platoon.Name[p].Stored, edited.Platoon.Name[p].Bytes()) << At("platoon", p);
    }
    for (int f = 0; f < kFleetCount; ++f) {
        ExpectSameNameText(read.Fleet.Name[f], edited.Fleet.Name[f], At("fleet", f));
        EXPECT_EQ(read.Fleet.Name[f].Stored, edited.Fleet.Name[f].Bytes()) << At("fleet", f);
    }

    // The save changed none of LoadedSave's fields, and a second save writes
    // the same bytes again.
    EXPECT_TRUE(Changes(edited, LoadedSave.Data).empty());
    ScreenTest::Find<QPushButton>(&menu, QStringLiteral("Command7"))->click();
    EXPECT_TRUE(ScreenTest::Messages.isEmpty()) << ScreenTest::Messages.join("\n").toStdString();
    // A name that was cut to fit is still whole in memory, so the second save has to cut it again,
    // and at the same place.
    EXPECT_EQ(save.Read(), written);
}

} // namespace
