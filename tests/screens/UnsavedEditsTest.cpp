// Edits not yet saved: the question on the main menu's Escape and close, on
// the chooser's, and when the desktop session ends, each answer against the
// file's bytes afterwards; no question without unsaved edits, and none from
// the screens' own buttons.
#include "screens/UnsavedEdits.h"

#include "FaultPlan.h"
#include "MenuTest.h"
#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "SeamsGuard.h"
#include "screens/ChangedFileQuestion.h"
#include "screens/Form1.h"
#include "screens/Form2.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenSeams.h"
#include "screens/ScreenTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace Fixture;
using namespace SaveLayout;
using namespace Screens;

namespace {

// The position in this list is what the Question seam returns, so the order matters: 0 saves, 1
// discards, 2 cancels. ChooserAnswers keeps the same order.
QStringList MenuAnswers() {
    return {kSaveAndGoBackAnswer.toString(), kGoBackWithoutSavingAnswer.toString(),
            kCancelAnswer.toString()};
}
QStringList ChooserAnswers() {
    return {kSaveAndQuitAnswer.toString(), kQuitWithoutSavingAnswer.toString(),
            kCancelAnswer.toString()};
}

// How the user leaves a window: Escape, or the title-bar close.
enum class Way { Escape, Close };
const Way kWays[] = {Way::Escape, Way::Close};

// The close event is sent straight to the window and not through QWidget::close(), which would
// hide an accepting window by itself. Whatever the visibility checks see afterwards is therefore
// the work of the window's own close handling.
void Leave(QWidget* window, Way way) {
    if (way == Way::Escape) {
        QTest::keyClick(window, Qt::Key_Escape);
    } else {
        QCloseEvent close;
        QCoreApplication::sendEvent(window, &close);
    }
}

const char* Name(Way way) {
    return way == Way::Escape ? "Escape" : "close";
}

class UnsavedEditsTest : public ScreenTest::MenuTest {
protected:
    SeamsGuard SeamsAsFound;
    SeamGuard<ScreenTestSeams> ScreenSeamsAsFound{ScreenSeams()};

    void SetUp() override {
        MenuTest::SetUp();
        ScreenSeams().Question = [this](const QString& question, const QStringList& answers) {
            Asked << question;
            Offered << answers;
            const qsizetype answer = answers.indexOf(Answers.value(question));
            EXPECT_GE(answer, 0) << "no answer for " << question.toStdString();
            return static_cast<int>(answer < 0 ? answers.size() - 1 : answer);
        };
        Original[kScenarioCode] = 1; // a scenario the catalogue knows
        Save.Write(Original);
    }

    // The chooser with the save loaded in the main menu, and one edit made.
    Form2* LoadAndEdit(Form1& chooser) {
        chooser.show();
        chooser.Open(Save.Path);
        EXPECT_NE(chooser.Menu(), nullptr);
        Edit();
        return chooser.Menu();
    }
    static void Edit() { LoadedSave.Data.ItemCounts[1] = 4321; }
    QByteArray Edited() const {
        QByteArray image = Original;
        WriteS16Le(image, ItemCountField(1), 4321);
        return image;
    }
    // Answers the question with the answer given.
    // The question before edits are left: it names the loaded save as the
    // chooser named it.
    QString Question() const {
        return UnsavedEditsQuestion(ScreenTest::ChooserShownPath(Save.Path));
    }
    // Answers the question with the answer given; by default the question
    // before edits are left, which names the loaded save.
    void Answer(QStringView answer, const QString& question = QString()) {
        Answers.insert(question.isEmpty() ? Question() : question, answer.toString());
    }

    // Must stay declared before Save, whose initializer reads it.
    QByteArray Original = PatternImage();
    TempSave Save{Original};
    QStringList Asked;
    QList<QStringList> Offered;
    QHash<QString, QString> Answers;
};

} // namespace

TEST_F(UnsavedEditsTest, MainMenuEscapeOrCloseAsksAndEachAnswerDoesWhatItSays) {
    struct Case {
        QStringView Answer;
        bool BackToChooser;
        bool Written;
    };
    const Case cases[] = {
        {kSaveAndGoBackAnswer, true, true},
        {kGoBackWithoutSavingAnswer, true, false},
        {kCancelAnswer, false, false},
    };
    for (const Way way : kWays) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Name(way)) + ": " + c.Answer.toString().toStdString());
            Asked.clear();
            Offered.clear();
            Save.Write(Original);
            Answer(c.Answer);
            Form1 chooser;
            Form2* menu = LoadAndEdit(chooser);
            ASSERT_NE(menu, nullptr);
            Leave(menu, way);
            EXPECT_EQ(Asked, QStringList{Question()});
            EXPECT_EQ(Offered, QList<QStringList>{MenuAnswers()});
            EXPECT_EQ(Save.Read(), c.Written ? Edited() : Original);
            EXPECT_EQ(chooser.isVisible(), c.BackToChooser);
            EXPECT_EQ(menu->isVisible(), !c.BackToChooser);
            EXPECT_EQ(chooser.Menu() == nullptr, c.BackToChooser);
            EXPECT_EQ(LoadedSave.Data.ItemCounts[1], 4321) << "the edit is kept in memory";
            EXPECT_TRUE(ScreenTest::Messages.isEmpty())
                << ScreenTest::Messages.join("\n").toStdString();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// 「保存して戻る」 saves as 「データセーブ」 does, its questions and messages
// included, and goes back only when the save held.
TEST_F(UnsavedEditsTest, SaveAndGoBackStaysOnTheMenuWhenTheSaveDoesNotHold) {
    Answer(kSaveAndGoBackAnswer);
    {
        SCOPED_TRACE("the game saved meanwhile, and 「やめる」");
        Form1 chooser;
        Form2* menu = LoadAndEdit(chooser);
        ASSERT_NE(menu, nullptr);
        QByteArray game = Original;
        WriteS16Le(game, kScore, 777);
        Save.Write(game);
        Answer(kStopAnswer, kChangedFileQuestion.toString());
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_EQ(Asked, (QStringList{Question(), kChangedFileQuestion.toString()}));
        EXPECT_EQ(Save.Read(), game);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_FALSE(chooser.isVisible());

        // 「書き込む」: written, and back.
        Asked.clear();
        Answer(kWriteAnswer, kChangedFileQuestion.toString());
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_EQ(Asked, (QStringList{Question(), kChangedFileQuestion.toString()}));
        QByteArray expected = Edited();
        WriteS16Le(expected, kScore, 777);
        EXPECT_EQ(Save.Read(), expected);
        EXPECT_TRUE(chooser.isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        SCOPED_TRACE("the write fails");
        Save.Write(Original);
        Form1 chooser;
        Form2* menu = LoadAndEdit(chooser);
        ASSERT_NE(menu, nullptr);
        {
            const FaultPlan writes(FileIo::Operation::Write, 1, true);
            QTest::keyClick(menu, Qt::Key_Escape);
        }
        EXPECT_EQ(ScreenTest::Messages.size(), 1) << "the save's own message";
        EXPECT_EQ(Save.Read(), Original);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_FALSE(chooser.isVisible());
        EXPECT_EQ(LoadedSave.Data.ItemCounts[1], 4321);
    }
}

TEST_F(UnsavedEditsTest, ChooserEscapeOrCloseAsksWhileEditsOfTheLastLoadAreUnsaved) {
    struct Case {
        QStringView Answer;
        bool Ends;
        bool Written;
    };
    const Case cases[] = {
        {kSaveAndQuitAnswer, true, true},
        {kQuitWithoutSavingAnswer, true, false},
        {kCancelAnswer, false, false},
    };
    for (const Way way : kWays) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Name(way)) + ": " + c.Answer.toString().toStdString());
            ScreenTest::Reset();
            Asked.clear();
            Offered.clear();
            Save.Write(Original);
            Answer(c.Answer);
            Form1 chooser;
            Form2* menu = LoadAndEdit(chooser);
            ASSERT_NE(menu, nullptr);
            ScreenTest::Click(menu, "Command8"); // 「戻る」 asks nothing
            ASSERT_TRUE(Asked.isEmpty());
            ASSERT_TRUE(chooser.isVisible());
            // Another save chosen in the list: the question still names the
            // loaded one, which is the one 「保存して終了」 writes.
            const QString other = Save.Dir.filePath(QStringLiteral("Save02.fts"));
            ASSERT_TRUE(Fixture::WriteFile(other, Original));
            ASSERT_TRUE(chooser.OpenDirectory(Save.FolderPath()));
            auto* files = ScreenTest::Find<QListWidget>(&chooser, "File1");
            files->setCurrentItem(
                files->findItems(QStringLiteral("Save02.fts"), Qt::MatchExactly).value(0));
            ASSERT_TRUE(files->currentItem() != nullptr);

            Leave(&chooser, way);
            EXPECT_EQ(Fixture::ReadFile(other), Original);
            EXPECT_EQ(Asked, QStringList{Question()});
            EXPECT_EQ(Offered, QList<QStringList>{ChooserAnswers()});
            EXPECT_EQ(Save.Read(), c.Written ? Edited() : Original);
            EXPECT_EQ(ScreenTest::EndProgramCalls, c.Ends ? 1 : 0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// The desktop's log-out asks as the chooser's close does, where the session
// lets the editor show a window; where it does not, nothing is written.
TEST_F(UnsavedEditsTest, SessionEndAsksWhereItMayAndOtherwiseWritesNothing) {
    struct Case {
        bool MayAsk;
        QStringView Answer;
        bool MayEnd;
        bool Written;
    };
    // The last row prepares the saving answer although no window may be shown: the session may
    // end, yet the file must stay as it was, which shows that the answer was never used.
    const Case cases[] = {
        {true, kSaveAndQuitAnswer, true, true},
        {true, kQuitWithoutSavingAnswer, true, false},
        {true, kCancelAnswer, false, false},
        {false, kSaveAndQuitAnswer, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.MayAsk) + ": " + c.Answer.toString().toStdString());
        Asked.clear();
        Save.Write(Original);
        Answer(c.Answer);
        Form1 chooser;
        ASSERT_NE(LoadAndEdit(chooser), nullptr);
        EXPECT_EQ(chooser.SessionMayEnd([&] { return c.MayAsk; }), c.MayEnd);
        EXPECT_EQ(Asked.size(), c.MayAsk ? 1 : 0);
        EXPECT_EQ(Save.Read(), c.Written ? Edited() : Original);
        EXPECT_EQ(ScreenTest::EndProgramCalls, 0) << "the session ends the program itself";
    }
}

TEST_F(UnsavedEditsTest, WithoutUnsavedEditsNothingIsAsked) {
    Form1 chooser;
    chooser.show();
    EXPECT_TRUE(chooser.SessionMayEnd([] {
        ADD_FAILURE() << "the session was asked for a window";
        return true;
    }));
    chooser.Open(Save.Path);
    Form2* menu = chooser.Menu();
    ASSERT_NE(menu, nullptr);
    // An edit saved, and an edit put back by hand, leave nothing unsaved.
    Edit();
    ScreenTest::Click(menu, "Command7");
    LoadedSave.Data.ItemCounts[2] = 5;
    LoadedSave.Data.ItemCounts[2] = ReadS16Le(Original, ItemCountField(2));
    EXPECT_TRUE(chooser.SessionMayEnd([] { return true; }));
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(chooser.isVisible());
    QTest::keyClick(&chooser, Qt::Key_Escape);
    EXPECT_EQ(ScreenTest::EndProgramCalls, 1);
    EXPECT_TRUE(Asked.isEmpty()) << Asked.join("\n").toStdString();
    EXPECT_EQ(Save.Read(), Edited());
}

// 「戻る」, 「読み込む」, 「終了」 and 「プログラム終了」 ask nothing, with
// edits unsaved: 「戻る」 keeps them in memory, 「読み込む」 reads the file
// again, 「終了」 ends the program.
TEST_F(UnsavedEditsTest, TheScreensOwnButtonsAskNothing) {
    Form1 chooser;
    Form2* menu = LoadAndEdit(chooser);
    ASSERT_NE(menu, nullptr);
    ScreenTest::Click(menu, "Command8");
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_EQ(LoadedSave.Data.ItemCounts[1], 4321);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ScreenTest::Click(&chooser, "Command1");
    ASSERT_NE(chooser.Menu(), nullptr);
    EXPECT_EQ(LoadedSave.Data.ItemCounts[1], ReadS16Le(Original, ItemCountField(1)));
    Edit();
    ScreenTest::Click(chooser.Menu(), "Command8");
    ScreenTest::Click(&chooser, "Command2");
    EXPECT_EQ(ScreenTest::EndProgramCalls, 1);

    // Form5's button, and its Escape, end the program at once.
    QByteArray unknown = Original;
    unknown[kScenarioCode] = 34;
    Save.Write(unknown);
    ScreenTest::Reset();
    ScreenTest::Click(&chooser, "Command1");
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 1);
    EXPECT_EQ(ScreenTest::EndProgramCalls, 1);
    EXPECT_TRUE(Asked.isEmpty()) << Asked.join("\n").toStdString();
    EXPECT_EQ(Save.Read(), unknown);
}

// The box itself: the question, its answers left to right, and キャンセル the
// default and the answer of Escape.
TEST_F(UnsavedEditsTest, TheBoxOffersTheAnswersWithCancelForEscape) {
    ScreenSeams().Question = nullptr;
    for (const QStringList& answers : {MenuAnswers(), ChooserAnswers()}) {
        QString text;
        QStringList buttons;
        QString defaultButton;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
            }
            defaultButton =
                box->defaultButton() != nullptr ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        EXPECT_EQ(Ask(nullptr, kUnsavedEditsQuestion.toString(), answers), 2);
        EXPECT_EQ(text, kUnsavedEditsQuestion.toString());
        buttons.sort();
        QStringList sorted = answers;
        sorted.sort();
        EXPECT_EQ(buttons, sorted);
        EXPECT_EQ(defaultButton, kCancelAnswer.toString());
    }
}
