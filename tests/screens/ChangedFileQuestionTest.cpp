// The question before the editor writes into a save file that changed on disk
// since it was loaded: its box, and the main menu's save and the scenario
// change's apply asking it. 「やめる」 writes nothing and keeps the edits.
#include "screens/ChangedFileQuestion.h"
#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "SeamsGuard.h"
#include "catalogues/ScenarioCatalogue.h"
#include "screens/Form2.h"
#include "screens/Form9.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenSeams.h"
#include "screens/ScreenTexts.h"
#include "screens/UnsavedEdits.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace Fixture;
using namespace SaveLayout;

namespace {

const QString kQuestion = Screens::kChangedFileQuestion.toString();

class ChangedFileQuestionTest : public ::testing::Test {
protected:
    SeamsGuard SeamsAsFound;
    SeamGuard<ScreenTestSeams> ScreenSeamsAsFound{ScreenSeams()};

    void SetUp() override {
        ScreenTest::Reset();
        LoadedSave = OpenSave{};
        ScreenSeams().Question = [this](const QString& question, const QStringList&) {
            Asked << question;
            return Answer ? 0 : 1;
        };
        OldCurrent = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(Save.FolderPath())); // where Form9 finds snapshots
        LoadedSave.Data.SavePath = Save.Path;
    }
    void TearDown() override { QDir::setCurrent(OldCurrent); }

    // The game saves meanwhile: MS 5's AP in the file becomes 999, and the
    // score in the header 777.
    QByteArray GameSaves() const {
        // Built from Original, not from the file as it stands, so an edit the editor saved earlier
        // is gone from the file after this.
        QByteArray image = Original;
        WriteS16Le(image, MsField(5, kMsAp), 999);
        WriteS16Le(image, kScore, 777);
        Save.Write(image);
        return image;
    }

    // Must stay declared before Save, whose initialiser reads it.
    QByteArray Original = PatternImage();
    TempSave Save{Original};
    QString OldCurrent;
    QStringList Asked;
    bool Answer = false;
};

} // namespace

TEST_F(ChangedFileQuestionTest, TheBoxAsksWithItsTextAndButtonsAndEscapeStops) {
    ScreenSeams().Question = nullptr;
    struct Case {
        const char* What;
        const char* Button; // the button pressed; nullptr: Escape
        bool Expected;
    };
    const Case cases[] = {
        {"書き込む", "書き込む", true}, {"やめる", "やめる", false}, {"Escape", nullptr, false}};
    for (const Case& c : cases) {
        QStringList buttons;
        QString text;
        QString family;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << c.What;
            text = box->text();
            family = box->font().family();
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
                if (c.Button != nullptr && b->text() == QString::fromUtf8(c.Button)) {
                    b->click();
                }
            }
            if (c.Button == nullptr) {
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(Screens::ConfirmWriteIntoChangedFile(nullptr, Screens::kChangedFileQuestion),
                  c.Expected)
            << c.What;
        EXPECT_EQ(text, kQuestion) << c.What;
        EXPECT_EQ(family, QApplication::font().family()) << c.What << ": not the form font";
        buttons.sort();
        EXPECT_EQ(buttons,
                  (QStringList{Screens::kStopAnswer.toString(), Screens::kWriteAnswer.toString()}))
            << c.What;
    }
}

TEST_F(ChangedFileQuestionTest, TheMainMenuSaveAsksOnlyWhenTheFileChanged) {
    Form2 menu;
    menu.Load();
    LoadedSave.Data.ItemCounts[1] = 4321;
    auto* save = ScreenTest::Find<QPushButton>(&menu, QStringLiteral("Command7"));

    // The file as loaded: no question.
    save->click();
    EXPECT_TRUE(Asked.isEmpty());
    QByteArray expected = Original;
    WriteS16Le(expected, ItemCountField(1), 4321);
    ASSERT_EQ(Save.Read(), expected);

    // The game saves; the next edit asks first.
    LoadedSave.Data.ItemCounts[2] = 55;
    const QByteArray game = GameSaves();
    Answer = false;
    save->click();
    EXPECT_EQ(Asked, QStringList{kQuestion});
    EXPECT_EQ(Save.Read(), game) << "「やめる」 wrote";
    EXPECT_EQ(LoadedSave.Data.ItemCounts[2], 55) << "the edit is kept";

    Answer = true;
    save->click();
    EXPECT_EQ(Asked.size(), 2);
    expected = game;
    WriteS16Le(expected, ItemCountField(2), 55);
    EXPECT_EQ(Save.Read(), expected) << "the game's AP kept, the edit written";
    EXPECT_EQ(LoadedSave.Data.Ms.Ap[5], 999);
    EXPECT_TRUE(ScreenTest::Messages.isEmpty()) << ScreenTest::Messages.join("\n").toStdString();
}

TEST_F(ChangedFileQuestionTest, TheScenarioChangeAsksWhenTheFileChanged) {
    ASSERT_TRUE(WriteFile(Save.Dir.filePath(QStringLiteral("C02.BaK")), SnapshotImage(2)));
    LoadImage(LoadedSave, Save);
    const QByteArray game = GameSaves();
    Form9 form;
    auto* combo = ScreenTest::Find<QComboBox>(&form, QStringLiteral("Combo1"));
    combo->setCurrentIndex(ScenarioByCode(2)->Position);
    auto* apply = ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command2"));

    Answer = false;
    apply->click();
    EXPECT_EQ(Asked, QStringList{Screens::kChangedFileScenarioQuestion.toString()});
    EXPECT_EQ(Save.Read(), game);
    EXPECT_EQ(LoadedSave.Data.ScenarioCode, ReadU8(Original, kScenarioCode));

    Answer = true;
    apply->click();
    EXPECT_EQ(Asked.size(), 2);
    const QByteArray changed = Save.Read();
    EXPECT_EQ(ReadU8(changed, kScenarioCode), 2);
    EXPECT_EQ(ReadS16Le(changed, MsField(5, kMsAp)), 999);
    EXPECT_EQ(ReadS16Le(changed, kScore), 777);
    EXPECT_TRUE(ScreenTest::Messages.isEmpty()) << ScreenTest::Messages.join("\n").toStdString();
}

// The question names the fields that the game changed and the user changed
// too, as their editors show them; a field only the game changed is not named.
TEST_F(ChangedFileQuestionTest, TheSaveNamesTheFieldsTheGameChangedToo) {
    Form2 menu;
    menu.Load();
    LoadedSave.Data.Ms.Ap[5] = 123;         // the game makes it 999
    LoadedSave.Data.ItemCounts[3] = 50;     // the game makes it 60
    LoadedSave.Data.Battleship.Exp[2] = 70; // the game leaves it
    QByteArray game = GameSaves();
    WriteS16Le(game, ItemCountField(3), 60);
    Save.Write(game);

    EXPECT_FALSE(Screens::SaveEdits(&menu)); // declined: nothing written
    EXPECT_EQ(Save.Read(), game);
    const QString regNo = QString::number(LoadedSave.Data.Ms.RegNo[5]);
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0],
              kQuestion + QStringLiteral("\n\nゲームも書き換えた項目（書き込むと、あなたの値に"
                                         "なります）：\n　登録ＭＳＮｏ %1 のＭＳ・Ａ．Ｐ\n"
                                         "　アイテム数の発光弾")
                              .arg(regNo));
}
