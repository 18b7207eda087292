// "名称変更" on both name screens over the one table of names: what the name
// holds, what the box shows, and the message of a refused name. Platoon 61
// (Form7) and fleet 1 (Form8) are one record, so each rename shows in both
// views.
#include "screens/Form7.h"
#include "screens/Form8.h"

#include "NameFitCases.h"
#include "NameScreenTest.h"
#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "format/SaveLayout.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenTexts.h"

#include <QDialog>
#include <QLabel>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace Fixture;
using namespace NameScreen;
using namespace SaveLayout;

namespace {

// Every platoon at home on battleship 0 (a known ship type) without MS, every
// fleet in use; the shared record named "元の名前".
QByteArray NamesImage() {
    QByteArray image = BlankImage();
    for (int i = 0; i < kPlatoonCount; ++i) {
        for (const std::size_t slot : {kPlatoonMs1, kPlatoonMs2, kPlatoonMs3}) {
            WriteU8(image, PlatoonField(i, slot), 0xFF);
        }
    }
    PutName(image, PlatoonField(61, kPlatoonName), QStringLiteral("元の名前"));
    return image;
}

struct Screen {
    const char* Name;
    std::function<std::unique_ptr<QDialog>()> Open; // on the shared record
};

const Screen kScreens[] = {
    {"Form7",
     [] {
         auto form = std::make_unique<Form7>();
         Next(form.get(), 61);
         return std::unique_ptr<QDialog>(std::move(form));
     }},
    {"Form8",
     [] {
         auto form = std::make_unique<Form8>();
         Next(form.get());
         return std::unique_ptr<QDialog>(std::move(form));
     }},
};

class NameFitTest : public LoadedSaveTest {
protected:
    // Both views of the shared record hold text.
    static void ExpectHeld(const QString& text) {
        EXPECT_EQ(LoadedSave.Data.Platoon.Name[61].Text(), text);
        EXPECT_EQ(LoadedSave.Data.Fleet.Name[1].Text(), text);
    }
};

} // namespace

TEST_F(NameFitTest, RenameFitsTheTextToEighteenCharacters) {
    for (const Screen& screen : kScreens) {
        for (const NameFit::Fitted& c : NameFit::kFitted) {
            SCOPED_TRACE(std::string(screen.Name) + ": " + c.Typed);
            ScreenTest::Reset();
            Load(NamesImage());
            const auto form = screen.Open();
            Rename(form.get(), QString::fromUtf8(c.Typed));
            ExpectHeld(QString::fromUtf8(c.Held));
            EXPECT_EQ(Text1(form.get())->text(), QString::fromUtf8(c.Typed));
            Next(form.get());
            Previous(form.get());
            EXPECT_EQ(Text1(form.get())->text(), QString::fromUtf8(c.Held));
            EXPECT_TRUE(ScreenTest::Messages.isEmpty());
        }
    }
}

TEST_F(NameFitTest, RenameRefusesEveryCharacterTheSaveCannotHold) {
    for (const Screen& screen : kScreens) {
        for (const NameFit::Refused& c : NameFit::kRefused) {
            SCOPED_TRACE(std::string(screen.Name) + ": " + c.Typed);
            ScreenTest::Reset();
            Load(NamesImage());
            const auto form = screen.Open();
            Rename(form.get(), QString::fromUtf8(c.Typed));
            EXPECT_EQ(ScreenTest::Messages,
                      QStringList{Screens::UnusableNameCharactersMessage(c.Characters)});
            EXPECT_EQ(ScreenTest::Messages.value(0), QString::fromUtf8(c.Message));
            ExpectHeld(Padded(QStringLiteral("元の名前")));
            EXPECT_EQ(Text1(form.get())->text(), QString::fromUtf8(c.Typed));
        }
    }
}

// Bytes 0x00 and 0x01 in a name show as spaces in both name boxes and in
// Form8's platoon label alike; "名称変更" of the name as shown keeps its
// bytes, an edit of it takes the text as shown.
TEST_F(NameFitTest, ControlBytesShowAsSpacesOnEveryScreen) {
    const QByteArray stored = QByteArray("AB\0\0C\x01", 6).leftJustified(18, ' ');
    QByteArray image = NamesImage();
    image.replace(static_cast<qsizetype>(PlatoonField(61, kPlatoonName)), 18, stored);
    WriteU8(image, FleetField(1, kFleetPlatoon1), 61);
    const QString shown = Padded(QStringLiteral("AB  C"));
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.Name);
        Load(image);
        const auto form = screen.Open();
        EXPECT_EQ(Text1(form.get())->text(), shown);
        if (QString(screen.Name) == QLatin1String("Form8")) {
            EXPECT_EQ(ScreenTest::Find<QLabel>(form.get(), QStringLiteral("Label1_14"))->text(),
                      shown);
        }
        ScreenTest::Click(form.get(), "Command2");
        WriteSave(LoadedSave);
        EXPECT_EQ(NameBytesAt(File->Read(), PlatoonField(61, kPlatoonName)), stored);
        Rename(form.get(), QStringLiteral("AB  D"));
        ExpectHeld(Padded(QStringLiteral("AB  D")));
    }
    EXPECT_TRUE(ScreenTest::Messages.isEmpty()) << ScreenTest::Messages.join("\n").toStdString();
}
