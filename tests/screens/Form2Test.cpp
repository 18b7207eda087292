// The main menu: a save picked in the chooser, loaded, summarised and saved
// back; unknown scenario codes; the scenario summary refresh; hand-over
// between the chooser, the menu and an editor; saves that fail.
#include "screens/Form2.h"
#include "MenuTest.h"
#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "SeamsGuard.h"
#include "catalogues/ScenarioCatalogue.h"
#include "screens/Form1.h"
#include "screens/LoadedSave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using namespace SaveLayout;

// Code, Turns and Score have no defaults and come first, so a brace list such as {40, 0, -1} sets
// just these three and leaves the date at year 79, month 5, day 1. Code, turns and date are
// unsigned bytes, 0 to 255; only the score can be negative.
struct Header {
    std::uint8_t Code;
    std::uint8_t Turns;
    std::int16_t Score;
    std::uint8_t Year = 79;
    std::uint8_t Month = 5;
    std::uint8_t Day = 1;
};

// Starts from the pattern image, so bytes not set here have known contents and a test can compare
// a whole file against the image it wrote.
QByteArray SaveImage(const Header& h) {
    QByteArray image = Fixture::PatternImage();
    WriteU8(image, kScenarioCode, h.Code);
    WriteU8(image, kTurnsElapsed, h.Turns);
    WriteU8(image, kYear, h.Year);
    WriteU8(image, kMonth, h.Month);
    WriteU8(image, kDay, h.Day);
    WriteS16Le(image, kScore, h.Score);
    // Every platoon gets its own name with its index in it, so a rename that hits the wrong record
    // shows up in a byte comparison.
    for (int k = 0; k < kPlatoonCount; ++k) {
        Fixture::PutName(image, PlatoonField(k, kPlatoonName), QStringLiteral("小隊%1").arg(k));
    }
    // The loop starts at kSharedRecordCount: fleet records below that index keep their pattern
    // bytes and get no name here.
    for (int k = kSharedRecordCount; k < kFleetCount; ++k) {
        Fixture::PutName(image, FleetField(k, kFleetName), QStringLiteral("艦隊%1").arg(k));
    }
    return image;
}

class Form2Test : public ScreenTest::MenuTest {
protected:
    // Picks Save01.fts of the folder in the chooser and presses "読み込む".
    static Form2* PickAndLoad(Form1& chooser, const Fixture::TempSave& save) {
        chooser.show();
        EXPECT_TRUE(chooser.OpenDirectory(save.FolderPath()));
        auto* files = ScreenTest::Find<QListWidget>(&chooser, "File1");
        const auto found = files->findItems(QStringLiteral("Save01.fts"), Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        // EXPECT_EQ records the failure but lets the function go on, and ASSERT_EQ cannot be used
        // in a function that returns a value. This return keeps front() from being called on an
        // empty list; the null pointer then ends the calling test at its ASSERT_NE.
        if (found.size() != 1) {
            return nullptr;
        }
        files->setCurrentItem(found.front());
        ScreenTest::Find<QPushButton>(&chooser, "Command1")->click();
        return chooser.Menu();
    }
    static QString Label(QWidget* form, const char* name) {
        return ScreenTest::Find<QLabel>(form, name)->text();
    }
    static QPushButton* Button(QWidget* form, const char* name) {
        return ScreenTest::Find<QPushButton>(form, name);
    }
};

TEST_F(Form2Test, PickLoadSummariseSaveAndGoBack) {
    // Turn count 0 is the special case of the summary: Label3 shows "編成中" for it, not "0". The
    // date comes from the defaults of Header, hence 79, 5 and 1 below.
    const QByteArray original = SaveImage({40, 0, -1});
    const Fixture::TempSave save(original);
    Form1 chooser;
    Form2* menu = PickAndLoad(chooser, save);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ScreenTest::Messages.isEmpty()) << ScreenTest::Messages.join("\n").toStdString();

    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(Label(menu, "Label2"), QStringLiteral("40"));
    // Must hold before ScenarioByCode(40) is dereferenced two lines further down; a null there
    // would crash the test instead of failing it.
    ASSERT_NE(ScenarioByCode(40), nullptr);
    // Code 40 is the entry at position 33, so a lookup that took the code for a position would
    // show another title or none.
    EXPECT_EQ(Label(menu, "Label7"), ScenarioAt(33).Title.toString());
    EXPECT_EQ(Label(menu, "Label7"), ScenarioByCode(40)->Title.toString());
    EXPECT_EQ(Label(menu, "Label3"), QStringLiteral("編成中"));
    EXPECT_EQ(Label(menu, "Label8"), QStringLiteral("-1"));
    EXPECT_EQ(Label(menu, "Label4"), QStringLiteral("79"));
    EXPECT_EQ(Label(menu, "Label5"), QStringLiteral("5"));
    EXPECT_EQ(Label(menu, "Label6"), QStringLiteral("1"));
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);

    // A save without edits leaves every byte as it was.
    Button(menu, "Command7")->click();
    EXPECT_EQ(save.Read(), original);

    // The edits go straight into LoadedSave, the state the menu and its editors share, without
    // opening an editor. They touch four different tables, so that each has to find its way into
    // the file.
    LoadedSave.Data.ItemCounts[2] = 1234;
    LoadedSave.Data.Ms.Ap[5] = -7;
    LoadedSave.Data.Battleship.Exp[19] = 300;
    // An empty result means that the new name was accepted.
    ASSERT_TRUE(RenamePlatoon(LoadedSave.Data, 3, QStringLiteral("新しい小隊")).empty());
    Button(menu, "Command7")->click();
    EXPECT_TRUE(ScreenTest::Messages.isEmpty()) << ScreenTest::Messages.join("\n").toStdString();

    // The expected file is the original with only the four edited fields patched. Comparing whole
    // files therefore also catches a save that changes any other byte.
    QByteArray expected = original;
    WriteS16Le(expected, ItemCountField(2), 1234);
    WriteS16Le(expected, MsField(5, kMsAp), -7);
    WriteS16Le(expected, BattleshipField(19, kBattleshipExp), 300);
    Fixture::PutName(expected, PlatoonField(3, kPlatoonName), QStringLiteral("新しい小隊"));
    EXPECT_EQ(save.Read(), expected);
    // The summary does not change on a save.
    EXPECT_EQ(Label(menu, "Label3"), QStringLiteral("編成中"));

    // "戻る": the chooser comes back as the user left it; the menu goes.
    QPointer<Form2> gone = menu;
    Button(menu, "Command8")->click();
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_FALSE(menu->isVisible());
    // The menu is still alive after the click, so isVisible() could be asked above; its deletion
    // waits as a posted event. Sending the DeferredDelete events carries it out here, and from
    // this line on the pointer menu must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(Label(&chooser, "Label2"), ScreenTest::ChooserShownPath(save.Path));
    EXPECT_TRUE(Button(&chooser, "Command1")->isVisible());
}

TEST_F(Form2Test, LoadingAgainReadsTheFileNotTheUnsavedEdits) {
    QByteArray image = SaveImage({1, 3, 10});
    // Item count 0 is 5 in the file and becomes 99 in memory only. If the second load showed 99,
    // the menu would have reused the old data instead of reading the file.
    WriteS16Le(image, ItemCountField(0), 5);
    const Fixture::TempSave save(image);
    Form1 chooser;
    Form2* menu = PickAndLoad(chooser, save);
    ASSERT_NE(menu, nullptr);
    LoadedSave.Data.ItemCounts[0] = 99;
    Button(menu, "Command8")->click();
    // Destroys the first menu before the chooser loads again, so the menu found afterwards is the
    // one made by the second load.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // No new pick is needed: the chooser still has Save01.fts selected from the first time.
    Button(&chooser, "Command1")->click();
    ASSERT_NE(chooser.Menu(), nullptr);
    EXPECT_EQ(LoadedSave.Data.ItemCounts[0], 5);
    // The file equals the image it started from, so neither going back nor loading again wrote the
    // discarded edit.
    EXPECT_EQ(save.Read(), image);
}

// Holds a stored header and the texts expected for code, turns and score. The expected title and
// date are worked out from Stored in the test itself. Turns is read as UTF-8 because it may be
// "編成中"; the other two are plain digits.
struct SummaryCase {
    Header Stored;
    const char* Code;
    const char* Turns;
    const char* Score;
};

class Form2Summary : public Form2Test, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(Form2Summary, LabelsShowTheHeaderByTheSummaryRules) {
    const SummaryCase& c = GetParam();
    const Fixture::TempSave save(SaveImage(c.Stored));
    // No chooser is involved here: Load() finds the file through the path in LoadedSave, so the
    // path has to be set before the call.
    LoadedSave.Data.SavePath = save.Path;
    Form2 menu;
    menu.Load();
    EXPECT_EQ(Label(&menu, "Label2"), QString::fromLatin1(c.Code));
    EXPECT_EQ(Label(&menu, "Label3"), QString::fromUtf8(c.Turns));
    EXPECT_EQ(Label(&menu, "Label8"), QString::fromLatin1(c.Score));
    // The result is dereferenced without a check, so every row of kSummaries needs a code that the
    // catalogue knows.
    EXPECT_EQ(Label(&menu, "Label7"), ScenarioByCode(c.Stored.Code)->Title.toString());
    EXPECT_EQ(Label(&menu, "Label4"), QString::number(c.Stored.Year));
    EXPECT_EQ(Label(&menu, "Label5"), QString::number(c.Stored.Month));
    EXPECT_EQ(Label(&menu, "Label6"), QString::number(c.Stored.Day));
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
}

// The codes 1, 33, 40 and 43 border on the unknown ones tested further down. Turns 0 gives "編成中"
// while 1 gives "1", the scores include both ends of the signed 16-bit range, and 255 must not
// come out as -1. Month 0 and day 0 are shown as stored: the summary does not check the date.
const SummaryCase kSummaries[] = {
    {{1, 0, 0}, "1", "編成中", "0"},
    {{1, 1, 32767, 0, 12, 31}, "1", "1", "32767"},
    {{33, 255, -32768, 255, 0, 0}, "33", "255", "-32768"},
    {{40, 9, -1}, "40", "9", "-1"},
    {{43, 100, 1500, 80, 1, 15}, "43", "100", "1500"},
};

INSTANTIATE_TEST_SUITE_P(Headers, Form2Summary, ::testing::ValuesIn(kSummaries));

class Form2UnknownCode : public Form2Test, public ::testing::WithParamInterface<int> {};

TEST_P(Form2UnknownCode, Form5EndsTheProgramAndTheTitleKeepsItsText) {
    const auto code = static_cast<std::uint8_t>(GetParam());
    const Fixture::TempSave save(SaveImage({code, 2, 7}));
    LoadedSave.Data.SavePath = save.Path;
    Form2 menu;
    menu.Load();
    // Form5 comes up once and asks once for the program to end. The request is only counted here,
    // so the test runs on and can look at the labels.
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 1);
    EXPECT_EQ(ScreenTest::EndProgramCalls, 1);
    EXPECT_EQ(Label(&menu, "Label2"), QString::number(code));
    // This menu has never shown a scenario, so the text it keeps is the empty one. The code label
    // above is filled all the same.
    EXPECT_EQ(Label(&menu, "Label7"), QString());
}

// These lie just outside the known codes: 0 before 1, 34 and 39 at the two ends of the gap between
// 33 and 40, 44 after 43, and 255 as the largest byte.
INSTANTIATE_TEST_SUITE_P(Codes, Form2UnknownCode, ::testing::Values(0, 34, 39, 44, 255));

TEST_F(Form2Test, RefreshScenarioSummarySetsCodeTitleAndTurnsOnly) {
    const Fixture::TempSave save(SaveImage({40, 3, -5}));
    Form1 chooser;
    Form2* menu = PickAndLoad(chooser, save);
    ASSERT_NE(menu, nullptr);
    menu->hide(); // as while scenario change is open
    LoadedSave.Data.ScenarioCode = 2;
    LoadedSave.Data.TurnsElapsed = 0;
    // Score and year are changed in memory too, but the refresh must leave their labels alone:
    // they still show -5 and 79 from the load.
    LoadedSave.Data.Score = 999;
    LoadedSave.Data.Year = 1;
    menu->RefreshScenarioSummary();
    EXPECT_EQ(Label(menu, "Label2"), QStringLiteral("2"));
    EXPECT_EQ(Label(menu, "Label7"), ScenarioByCode(2)->Title.toString());
    EXPECT_EQ(Label(menu, "Label3"), QStringLiteral("編成中"));
    EXPECT_EQ(Label(menu, "Label8"), QStringLiteral("-5"));
    EXPECT_EQ(Label(menu, "Label4"), QStringLiteral("79"));
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);

    // A second refresh with an unknown code: the code and turns labels follow, while the title
    // keeps the text of scenario 2 from the refresh before. The error count was 0 up to here, so
    // the 1 belongs to this call.
    LoadedSave.Data.ScenarioCode = 34;
    LoadedSave.Data.TurnsElapsed = 4;
    menu->RefreshScenarioSummary();
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 1);
    EXPECT_EQ(Label(menu, "Label2"), QStringLiteral("34"));
    EXPECT_EQ(Label(menu, "Label7"), ScenarioByCode(2)->Title.toString());
    EXPECT_EQ(Label(menu, "Label3"), QStringLiteral("4"));
}

TEST_F(Form2Test, ControlsTextsTabOrderAndTheHiddenFileButton) {
    Form2 menu;
    EXPECT_EQ(menu.Label1[0]->text(), QStringLiteral("変更項目を選んで下さい。"));
    EXPECT_EQ(menu.Label1[1]->text(), QStringLiteral("シナリオ　："));
    EXPECT_EQ(menu.Label1[2]->text(), QStringLiteral("経過ターン："));
    EXPECT_EQ(menu.Label1[3]->text(), QStringLiteral("年"));
    EXPECT_EQ(menu.Label1[4]->text(), QStringLiteral("月"));
    EXPECT_EQ(menu.Label1[5]->text(), QStringLiteral("日"));
    EXPECT_EQ(menu.Label1[6]->text(), QStringLiteral("獲得点数："));
    // Label7, the scenario title, is left out of this list: only the labels that show numbers or
    // the turn count are checked for right alignment.
    for (const char* name : {"Label2", "Label3", "Label4", "Label5", "Label6", "Label8"}) {
        EXPECT_TRUE(ScreenTest::Find<QLabel>(&menu, name)->alignment().testFlag(Qt::AlignRight))
            << name;
    }

    // A child widget does not count as visible until its window is shown. Without this call the
    // check on Command9 would pass for any button.
    menu.show();
    EXPECT_FALSE(Button(&menu, "Command9")->isVisible());
    EXPECT_EQ(Button(&menu, "Command9")->text(), QStringLiteral("File"));

    // The focus visits the buttons Command1 to Command8 in turn.
    QStringList order;
    QWidget* w = Button(&menu, "Command1");
    // The focus chain is a ring through all widgets of the window, labels included, so other kinds
    // are skipped and the walk ends at eight buttons. The limit of 40 steps keeps it from going
    // round forever when a button is missing. Command1 itself is looked at in the first step.
    for (int i = 0; i < 40 && order.size() < 8; ++i, w = w->nextInFocusChain()) {
        if (qobject_cast<QPushButton*>(w) != nullptr && w->objectName() != "Command9") {
            order << w->objectName();
        }
    }
    EXPECT_EQ(order, QStringList({"Command1", "Command2", "Command3", "Command4", "Command5",
                                  "Command6", "Command7", "Command8"}));
}

TEST_F(Form2Test, EditorHidesTheMenuWhileItRunsAndTheMenuComesBack) {
    const Fixture::TempSave save(SaveImage({5, 1, 0}));
    Form1 chooser;
    Form2* menu = PickAndLoad(chooser, save);
    ASSERT_NE(menu, nullptr);
    const QString title = Label(menu, "Label7");

    QDialog editor;
    bool menuHidden = false;
    bool chooserHidden = false;
    // Has to be set up before OpenEditor, which does not return until the editor is closed. The
    // zero timer fires once the editor's event loop runs, notes what is visible at that moment and
    // then closes the editor. Checking after the return would be too late, because the menu is
    // back by then.
    QTimer::singleShot(0, &editor, [&] {
        menuHidden = !menu->isVisible();
        chooserHidden = !chooser.isVisible();
        editor.reject();
    });
    menu->OpenEditor(editor);

    EXPECT_TRUE(menuHidden);
    EXPECT_TRUE(chooserHidden);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(Label(menu, "Label7"), title);
}

// An editor whose load calls up Form5 (here the MS data screen on an MS of
// unknown type) finds the menu already hidden: Form5 stands alone.
TEST_F(Form2Test, MenuIsHiddenBeforeTheEditorLoads) {
    QByteArray image = SaveImage({5, 1, 0});
    // Type code 52 is not in the unit type catalogue. Record 0 is the one Form4 shows on opening,
    // so the error comes up while the editor is still being built.
    WriteU8(image, MsField(0, kMsUnitType), 52);
    const Fixture::TempSave save(image);
    Form1 chooser;
    Form2* menu = PickAndLoad(chooser, save);
    ASSERT_NE(menu, nullptr);

    struct Watch : QObject {
        Form2* Menu = nullptr;
        int MenuShownUnderForm5 = 0;
        // Installed on the application, this filter sees the events of every object. Both forms
        // are recognised by object name, and the state of the menu is read at the very moment
        // Form5 gets its Show event.
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show && watched->objectName() == "Form5") {
                MenuShownUnderForm5 += Menu->isVisible() ? 1 : 0;
            }
            if (event->type() == QEvent::Show && watched->objectName() == "Form4") {
                auto* editor = static_cast<QDialog*>(watched);
                // The editor is closed from a timer rather than inside its Show event, so that its
                // event loop is already running when reject() is called. Without it the click on
                // Command4 would not return.
                QTimer::singleShot(0, editor, [editor] { editor->reject(); });
            }
            // Returning false passes the event on to its object; the filter only watches.
            return false;
        }
    } watch;
    // Must be set before the filter is installed, because eventFilter dereferences Menu.
    watch.Menu = menu;
    qApp->installEventFilter(&watch);
    Button(menu, "Command4")->click();
    qApp->removeEventFilter(&watch);

    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 1);
    EXPECT_EQ(watch.MenuShownUnderForm5, 0);
}

// The title-bar close and Escape act as "戻る".
TEST_F(Form2Test, CloseAndEscapeGoBackToTheChooser) {
    const Fixture::TempSave save(SaveImage({5, 1, 0}));
    Form1 chooser;
    // Pass 0 closes the window and pass 1 presses Escape. Each pass loads a new menu through the
    // same chooser, which also shows that the chooser can be used again after either way back.
    for (int way = 0; way < 2; ++way) {
        Form2* menu = PickAndLoad(chooser, save);
        ASSERT_NE(menu, nullptr);
        ASSERT_FALSE(chooser.isVisible());
        QPointer<Form2> gone = menu;
        if (way == 0) {
            menu->close();
        } else {
            // The key is sent to a button, where the focus of a user would be, and has to reach
            // the menu from there.
            QTest::keyClick(Button(menu, "Command7"), Qt::Key_Escape);
        }
        EXPECT_TRUE(chooser.isVisible()) << way;
        EXPECT_FALSE(menu->isVisible()) << way;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gone.isNull()) << way;
    }
    // Closing the menu leads back to the chooser and must not end the program, even though a user
    // closed a window by its title bar.
    EXPECT_EQ(ScreenTest::EndProgramCalls, 0);
    EXPECT_TRUE(ScreenTest::Messages.isEmpty());
}

// A save that cannot be written is reported; the edits stay in memory.
struct FailedSaveCase {
    const char* Name;
    bool Remove; // else cut the file short
};

class Form2FailedSave : public Form2Test, public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(Form2FailedSave, MessageNamesTheFileAndTheEditsStay) {
    const Fixture::TempSave save(SaveImage({5, 1, 0}));
    Form1 chooser;
    Form2* menu = PickAndLoad(chooser, save);
    ASSERT_NE(menu, nullptr);
    LoadedSave.Data.ItemCounts[1] = 321;
    ASSERT_TRUE(RenameFleet(LoadedSave.Data, 12, QStringLiteral("改名艦隊")).empty());
    // The file is damaged only after it has been loaded, so the failure belongs to the save.
    // Either the file is gone, or it is cut to 50 bytes, too short to take the fields at their
    // offsets.
    if (GetParam().Remove) {
        ASSERT_TRUE(QFile::remove(save.Path));
    } else {
        save.Write(QByteArray(50, '\0'));
    }

    Button(menu, "Command7")->click();

    ASSERT_EQ(ScreenTest::Messages.size(), 1);
    EXPECT_TRUE(ScreenTest::Messages.front().contains(ScreenTest::ChooserShownPath(save.Path)))
        << ScreenTest::Messages.front().toStdString();
    EXPECT_EQ(LoadedSave.Data.ItemCounts[1], 321);
    // The name is compared trimmed, so blanks around the stored text do not count.
    EXPECT_EQ(LoadedSave.Data.Fleet.Name[12].Text().trimmed(), QStringLiteral("改名艦隊"));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(ScreenTest::EndProgramCalls, 0);
    if (!GetParam().Remove) {
        // A save that fails on a short file must not touch it: the 50 zero bytes are still all
        // there is.
        EXPECT_EQ(save.Read(), QByteArray(50, '\0'));
    }
}

const FailedSaveCase kFailedSaves[] = {{"Removed", true}, {"CutShort", false}};

INSTANTIATE_TEST_SUITE_P(Saves, Form2FailedSave, ::testing::ValuesIn(kFailedSaves),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

// The game saves while the menu is open: the summary follows once the game's
// writes have paused, with one read for a burst of writes; while an editor is
// open nothing changes under it, and the menu follows when it shows again.
TEST_F(Form2Test, TheMenuFollowsTheGamesSavesAfterEachBurst) {
    const SeamsGuard seamsAsFound;
    const QByteArray original = SaveImage({40, 3, 100});
    const Fixture::TempSave save(original);
    Form1 chooser;
    Form2* menu = PickAndLoad(chooser, save);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(Label(menu, "Label3"), QStringLiteral("3"));
    LoadedSave.Data.ItemCounts[2] = 7; // an edit not saved yet

    int reads = 0;
    // The hook counts and interferes with nothing: it returns false for every operation. It holds
    // a reference to the local variable reads, so it must not be called once this test has
    // returned.
    Seams().FileFault = [&](FileIo::Operation op, const QString& path) {
        // The chooser's spelling of the path: upper-case on Windows.
        const bool ofTheSave = QFileInfo(path).fileName().compare(QStringLiteral("Save01.fts"),
                                                                  Qt::CaseInsensitive) == 0;
        // Only opening the save counts, so several operations on one open file are still one read.
        reads += op == FileIo::Operation::Open && ofTheSave ? 1 : 0;
        return false;
    };
    // A burst: the file half written, then whole, many times over.
    for (int turn = 4; turn <= 12; ++turn) {
        save.Write(original.left(100));
        save.Write(SaveImage({40, static_cast<std::uint8_t>(turn), 200}));
    }
    // qWaitFor runs the event loop while it waits, which the menu needs to notice the change and
    // to time the pause after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Label(menu, "Label3") == QStringLiteral("12"); }));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(Label(menu, "Label8"), QStringLiteral("200"));
    // Reading the game's save must not drop the user's work: turns and score come from the file,
    // while the unsaved item count 7 stays and is still reported as an unsaved edit.
    EXPECT_EQ(LoadedSave.Data.ItemCounts[2], 7);
    EXPECT_TRUE(HasUnsavedEdits(LoadedSave));

    // An editor is open while the game saves: it keeps what it showed.
    struct Editor : QObject {
        const Fixture::TempSave* Save = nullptr;
        std::int16_t ScoreSeen = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show && watched->objectName() == "Form3") {
                auto* editor = static_cast<QDialog*>(watched);
                // Runs inside the editor's event loop. The game's save is written with turn 13 and
                // score 300, and the score in memory is noted after the wait, before the editor
                // closes. ScoreSeen starts at 0, so the check for 200 also fails if Form3 never
                // came up.
                QTimer::singleShot(0, editor, [this, editor] {
                    Save->Write(SaveImage({40, 13, 300}));
                    QTest::qWait(1000); // longer than the menu waits for a burst's end
                    ScoreSeen = LoadedSave.Data.Score;
                    editor->reject();
                });
            }
            return false;
        }
    } editor;
    // The pointer has to be set before the filter is installed, since the timer writes through it.
    editor.Save = &save;
    qApp->installEventFilter(&editor);
    Button(menu, "Command5")->click();
    qApp->removeEventFilter(&editor);
    EXPECT_EQ(editor.ScoreSeen, 200);
    // Back in the menu, the change held off during the editor's visit is taken over without
    // another write to the file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Label(menu, "Label3") == QStringLiteral("13"); }));
    EXPECT_EQ(Label(menu, "Label8"), QStringLiteral("300"));
}
