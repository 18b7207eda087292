// "数値変更" of the MS data (Form4) and battleship data (Form6) screens over
// one table of typed AP and EXP: both go through StoreApExp, so each case
// stores and shows the same clamped value on both (AP 0 to 10000, EXP 0 to
// 1999, halves to the even neighbour, full-width digits read as digits).
#include "screens/Form4.h"
#include "screens/Form6.h"

#include "QtPrinting.h"
#include "ScreenTestSupport.h"
#include "screens/LoadedSave.h"

#include <QDialog>
#include <QLineEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <span>
#include <string>

using namespace ScreenTest;

namespace {

const ValueCase kAp[] = {
    {"10000", 10000},  {"9999", 9999},    {"10001", 9999}, {"32767", 9999}, {"10000.5", 10000},
    {"10000.6", 9999}, {"9999.5", 10000}, {"0", 0},        {"-1", 0},       {"-5", 0},
    {"-32768", 0},     {"12.5", 12},      {"13.5", 14},    {"１２", 12},
};
const ValueCase kExp[] = {
    {"1999", 1999}, {"1998", 1998}, {"2000", 1999}, {"32767", 1999}, {"0", 0},
    {"-1", 0},      {"-0.5", 0},    {"-32768", 0},  {"12.5", 12},    {"13.5", 14},
};

// A record editor on record 0, whose AP and EXP are given before each case.
struct Editor {
    const char* Name;
    std::function<std::unique_ptr<QDialog>()> Open;
    const char* Apply;
    std::int16_t& (*Ap)();
    std::int16_t& (*Exp)();
};

const Editor kEditors[] = {
    {"Form4", [] { return std::unique_ptr<QDialog>(std::make_unique<Form4>()); }, "Command1",
     []() -> std::int16_t& { return LoadedSave.Data.Ms.Ap[0]; },
     []() -> std::int16_t& { return LoadedSave.Data.Ms.Exp[0]; }},
    {"Form6", [] { return std::unique_ptr<QDialog>(std::make_unique<Form6>()); }, "Command2",
     []() -> std::int16_t& { return LoadedSave.Data.Battleship.Ap[0]; },
     []() -> std::int16_t& { return LoadedSave.Data.Battleship.Exp[0]; }},
};

// Record 0 of both tables of a known type, with AP 100 and EXP 50.
void Prepare() {
    Reset();
    LoadedSave.Data = SaveData{};
    LoadedSave.Data.Ms.UnitType[0] = 5;
    LoadedSave.Data.Battleship.ShipType[0] = 3;
    for (const Editor& editor : kEditors) {
        editor.Ap() = 100;
        editor.Exp() = 50;
    }
}

} // namespace

TEST(ApExpTest, BothScreensStoreAndShowTheClampedValue) {
    const struct {
        const char* Box;
        std::span<const ValueCase> Cases;
        bool Ap;
    } fields[] = {{"Text1", kAp, true}, {"Text2", kExp, false}};
    for (const Editor& editor : kEditors) {
        for (const auto& field : fields) {
            for (const ValueCase& c : field.Cases) {
                SCOPED_TRACE(std::string(editor.Name) + " " + field.Box + " \"" + c.Text + "\"");
                Prepare();
                const auto form = editor.Open();
                Get<QLineEdit>(form.get(), field.Box)->setText(QString::fromUtf8(c.Text));
                Click(form.get(), editor.Apply);
                EXPECT_EQ(field.Ap ? editor.Ap() : editor.Exp(), c.Stored);
                EXPECT_EQ(field.Ap ? editor.Exp() : editor.Ap(), field.Ap ? 50 : 100)
                    << "the other value changed";
                EXPECT_EQ(Get<QLineEdit>(form.get(), field.Box)->text(), QString::number(c.Stored));
                EXPECT_EQ(UnexpectedErrorShown, 0);
            }
        }
    }
}
