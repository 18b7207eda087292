// Form9, scenario change: the preselected title, "決定" on picked, typed and
// wrong titles, a failure shown with the form kept open, and "戻る" bringing
// the main menu's summary up to date.
#include "screens/Form9.h"

#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "SeamsGuard.h"
#include "catalogues/ScenarioCatalogue.h"
#include "files/BinaryFile.h"
#include "scenario/ScenarioSnapshot.h"
#include "screens/Form2.h"
#include "screens/LoadedSave.h"
#include "screens/SnapshotCapture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace Fixture;

namespace {

// Takes a place in the list, not a scenario code. The two part ways after code 33: position 27 is
// code 28, but position 33 is code 40.
QString Title(int position) {
    return ScenarioAt(position).Title.toString();
}

class Form9Test : public ::testing::Test {
protected:
    SeamsGuard SeamsAsFound;
    SeamGuard<QString> SnapshotsAsFound{SnapshotFolderSeam()};

    void SetUp() override {
        ScreenTest::Reset();
        LoadedSave = OpenSave{};
        // Snapshot files are looked up in the working directory first; the
        // editor's own snapshot folder is an empty one of the test's.
        OldCurrent = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(Snapshots.path()));
        SnapshotFolderSeam() = OwnSnapshots.path();
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time QTemporaryDir removes it. OldCurrent is set before the assertion in SetUp, so it is
    // valid even if that one fails.
    void TearDown() override { QDir::setCurrent(OldCurrent); }

    // A failing ASSERT returns from this helper alone; the test is marked as failed but carries on
    // after the call.
    void PutSnapshot(const QString& name, const QByteArray& bytes) const {
        ASSERT_TRUE(WriteFile(Snapshots.filePath(name), bytes));
    }
    // Loads a save with the scenario code into LoadedSave.
    void LoadSave(std::uint8_t code) {
        QByteArray image = PatternImage();
        // Byte 0 is the scenario code and byte 1 the turns elapsed. The 5 is there so that a test
        // can see an applied scenario set it to 0.
        WriteU8(image, 0, code);
        WriteU8(image, 1, 5);
        Save.Write(image);
        // Kept for comparing with the file afterwards, to show that a refused or failed change
        // wrote nothing.
        Original = image;
        LoadImage(LoadedSave, Save);
    }

    // Opens scenario change by the main menu's 「シナリオ変更」, as the user
    // does, and runs act on it while it is shown modally; act closes it.
    static void OpenFromMenu(Form2& menu, const std::function<void(Form9&)>& act) {
        // Queued before the click, because the click does not return while the dialog is open; the
        // timer fires inside the dialog's own event loop. For the same reason act can be captured
        // by reference, as it is still alive when the timer runs.
        QTimer::singleShot(0, [&act] {
            auto* form = qobject_cast<Form9*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr) << "scenario change did not open";
            act(*form);
        });
        ScreenTest::Find<QPushButton>(&menu, QStringLiteral("Command6"))->click();
    }

    QTemporaryDir Snapshots;
    QTemporaryDir OwnSnapshots;
    QString OldCurrent;
    TempSave Save{PatternImage()};
    QByteArray Original;
};

} // namespace

TEST_F(Form9Test, PreselectsTheCurrentScenarioOrNothing) {
    struct Case {
        std::uint8_t Code;
        int Index; // -1: empty text
    };
    // Codes 1 to 33 are at positions 0 to 32 and codes 40 to 43 at 33 to 36, which makes 37
    // entries. Code 34 falls in the gap and 0 lies below the first, so both leave the box without
    // a selection.
    const Case cases[] = {{28, 27}, {1, 0}, {33, 32}, {40, 33}, {43, 36}, {34, -1}, {0, -1}};
    for (const Case& c : cases) {
        ScreenTest::Reset();
        LoadSave(c.Code);
        Form9 form;
        auto* combo = ScreenTest::Find<QComboBox>(&form, QStringLiteral("Combo1"));
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->count(), 37);
        EXPECT_EQ(combo->itemText(0), Title(0));
        EXPECT_EQ(combo->itemText(36), Title(36));
        EXPECT_EQ(combo->currentIndex(), c.Index) << int(c.Code);
        EXPECT_EQ(combo->currentText(), c.Index < 0 ? QString() : Title(c.Index)) << int(c.Code);
        // An unknown code does not bring up the error screen when this form opens; that happens on
        // going back to the main menu.
        EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0) << int(c.Code);
    }
}

TEST_F(Form9Test, OpensWithTheFocusOnBackAndTabsToApplyThenTheList) {
    LoadSave(28);
    Form9 form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* back = ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command1"));
    auto* apply = ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command2"));
    auto* combo = ScreenTest::Find<QComboBox>(&form, QStringLiteral("Combo1"));
    EXPECT_EQ(QApplication::focusWidget(), back);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), apply);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // An editable combo box hands the focus to its line edit, so either widget may be the one
    // reported.
    EXPECT_TRUE(QApplication::focusWidget() == combo ||
                QApplication::focusWidget() == combo->lineEdit());
    EXPECT_DOUBLE_EQ(ScreenTest::Find<QLabel>(&form, QStringLiteral("Label1"))->font().pointSizeF(),
                     27.75);
    EXPECT_TRUE(ScreenTest::Find<QLabel>(&form, QStringLiteral("Label2"))->wordWrap());
}

TEST_F(Form9Test, ApplyWorksForAPickedAndATypedTitleAndKeepsTheFormOpen) {
    PutSnapshot(QStringLiteral("C18.BaK"), SnapshotImage(18));
    PutSnapshot(QStringLiteral("C19.BaK"), SnapshotImage(19)); // not the one code 19 uses
    PutSnapshot(QStringLiteral("C28.BaK"), SnapshotImage(28));
    struct Case {
        bool Typed;
        int Position;
        std::uint8_t Code;
        int Seed; // of the snapshot applied
    };
    // Position 18 is code 19, which takes its data from C18.BaK, so the code written and the
    // snapshot used can differ. For position 27 both are 28.
    const Case cases[] = {{false, 27, 28, 28}, {true, 18, 19, 18}, {true, 27, 28, 28}};
    for (const Case& c : cases) {
        ScreenTest::Reset();
        // Starting from code 2 makes a change of the code byte visible in all three cases.
        LoadSave(2);
        Form9 form;
        form.show();
        auto* combo = ScreenTest::Find<QComboBox>(&form, QStringLiteral("Combo1"));
        if (c.Typed) {
            // setEditText leaves the current index where it was, at the entry for code 2. The file
            // can only end up with code 19 or 28 if the title is looked up by the text in the box.
            combo->setEditText(Title(c.Position));
        } else {
            combo->setCurrentIndex(c.Position);
        }
        ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command2"))->click();

        const QByteArray file = Save.Read();
        const QByteArray snapshot = SnapshotImage(c.Seed);
        EXPECT_EQ(ReadU8(file, 0), c.Code);
        EXPECT_EQ(ReadU8(file, 1), 0);
        // A snapshot is 4575 + 4640 = 9215 bytes, yet the first region written is 4576 long. The
        // snapshot byte at offset 4575 thus goes into the save twice, as the last byte of the
        // first region and as the first byte of the second.
        EXPECT_EQ(file.mid(13811, 4576), snapshot.left(4576));
        EXPECT_EQ(file.mid(22066, 4640), snapshot.mid(4575));
        EXPECT_EQ(LoadedSave.Data.ScenarioCode, c.Code);
        EXPECT_EQ(LoadedSave.Data.TurnsElapsed, 0);
        EXPECT_TRUE(ScreenTest::Messages.isEmpty());
        EXPECT_TRUE(form.isVisible());
        // A null override cursor means no wait cursor is left behind once the button has done its
        // work.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(Form9Test, ATextThatIsNoTitleExactlyDoesNothing) {
    // The snapshot is present, so an unchanged save cannot be put down to a missing file.
    PutSnapshot(QStringLiteral("C28.BaK"), SnapshotImage(28));
    for (const QString& text : {Title(27) + QLatin1Char(' '), QString(), QStringLiteral("C28")}) {
        ScreenTest::Reset();
        LoadSave(2);
        Form9 form;
        form.show();
        ScreenTest::Find<QComboBox>(&form, QStringLiteral("Combo1"))->setEditText(text);
        int opened = 0;
        // Counts the files opened during the click; returning false lets the operation go ahead.
        // With a count of 0, the text was turned down before any file was touched.
        Seams().FileFault = [&](FileIo::Operation op, const QString&) {
            opened += op == FileIo::Operation::Open;
            return false;
        };
        ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command2"))->click();
        // The hook refers to a counter local to this pass of the loop, so it has to be removed
        // before the counter goes out of scope.
        Seams().FileFault = nullptr;
        EXPECT_EQ(opened, 0) << text.toStdString();
        EXPECT_EQ(Save.Read(), Original) << text.toStdString();
        EXPECT_EQ(LoadedSave.Data.ScenarioCode, 2);
        EXPECT_TRUE(ScreenTest::Messages.isEmpty());
        EXPECT_TRUE(form.isVisible());
    }
}

// Only a whole title applies a scenario, so the box must not complete a
// typed start into one.
TEST_F(Form9Test, TypingTheStartOfATitleDoesNotCompleteIt) {
    PutSnapshot(QStringLiteral("C40.BaK"), SnapshotImage(40));
    LoadSave(2);
    Form9 form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* combo = ScreenTest::Find<QComboBox>(&form, QStringLiteral("Combo1"));
    // The box opens on the title for code 2, which has to go first or the typed characters would
    // join it.
    combo->setEditText(QString());
    combo->setFocus();
    ASSERT_TRUE(combo->lineEdit()->hasFocus());
    for (const QChar ch : QStringLiteral("外伝")) {
        // A line edit inserts the text a key event carries, so characters without a key code of
        // their own can be typed with Key_unknown.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(combo->lineEdit(), &press);
    }
    // The completer an editable QComboBox has by default completes inline, which would put the
    // rest of a matching title into the box here.
    EXPECT_EQ(combo->currentText(), QStringLiteral("外伝"));
    ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command2"))->click();
    EXPECT_EQ(Save.Read(), Original);
}

TEST_F(Form9Test, AMissingSnapshotIsReportedAndTheFormStaysOpen) {
    LoadSave(2);
    Form9 form;
    form.show();
    ScreenTest::Find<QComboBox>(&form, QStringLiteral("Combo1"))->setCurrentIndex(27);
    ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command2"))->click();

    ASSERT_EQ(ScreenTest::Messages.size(), 1);
    EXPECT_TRUE(ScreenTest::Messages[0].contains(QStringLiteral("C28.BaK")))
        << ScreenTest::Messages[0].toStdString();
    EXPECT_EQ(Save.Read(), Original);
    EXPECT_EQ(LoadedSave.Data.ScenarioCode, 2);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(ScreenTest::EndProgramCalls, 0);
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The failed attempt must not leave an empty C28.BaK behind, as opening the file for writing
    // would.
    EXPECT_TRUE(QDir(Snapshots.path()).entryList(QDir::Files).isEmpty());

    // With the file in place, the same form applies it.
    PutSnapshot(QStringLiteral("C28.BaK"), SnapshotImage(28));
    ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command2"))->click();
    EXPECT_EQ(ReadU8(Save.Read(), 0), 28);
    // The messages were not reset in between, so a count still at 1 means the second click
    // reported nothing.
    EXPECT_EQ(ScreenTest::Messages.size(), 1);
}

// A snapshot that is not in the working folder is taken from the save's
// folder, else from the editor's own folder; one in none of them is reported
// with every folder searched.
TEST_F(Form9Test, SnapshotIsTakenFromTheSavesFolderOrTheEditorsOwn) {
    LoadSave(2);
    Form9 form;
    form.show();
    const auto apply = [&form](int position) {
        ScreenTest::Find<QComboBox>(&form, QStringLiteral("Combo1"))->setCurrentIndex(position);
        ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command2"))->click();
    };
    // The three titles applied below each meet a different case: C28.BaK is only in the save's
    // folder, C29 only in the editor's own folder and under a lower-case name, so the search must
    // ignore case, and C30.BaK is nowhere.
    ASSERT_TRUE(
        WriteFile(QDir(Save.FolderPath()).filePath(QStringLiteral("C28.BaK")), SnapshotImage(28)));
    ASSERT_TRUE(WriteFile(OwnSnapshots.filePath(QStringLiteral("c29.bak")), SnapshotImage(29)));

    apply(27);
    EXPECT_EQ(ReadU8(Save.Read(), 0), 28);
    EXPECT_EQ(Save.Read().mid(static_cast<qsizetype>(SaveLayout::kRegionAOffset), 100),
              SnapshotImage(28).left(100));
    apply(28);
    EXPECT_EQ(ReadU8(Save.Read(), 0), 29);
    EXPECT_TRUE(ScreenTest::Messages.isEmpty()) << ScreenTest::Messages.join("\n").toStdString();

    apply(29);
    // Still 29 from the apply before: a snapshot that cannot be found leaves the code in the file
    // alone.
    EXPECT_EQ(ReadU8(Save.Read(), 0), 29);
    ASSERT_EQ(ScreenTest::Messages.size(), 1);
    const QString message = ScreenTest::Messages.front();
    EXPECT_EQ(message,
              SnapshotNotFoundMessage(QStringLiteral("C30.BaK"), SnapshotFolders(Save.Path), {}));
    // Among the folders searched: the working folder, the save's and the editor's own.
    for (const QString& folder : {Snapshots.path(), Save.FolderPath(), OwnSnapshots.path()}) {
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(QDir::cleanPath(folder))))
            << message.toStdString();
    }
}

TEST_F(Form9Test, BackBringsTheMainMenuSummaryUpToDate) {
    PutSnapshot(QStringLiteral("C01.BaK"), SnapshotImage(1));
    PutSnapshot(QStringLiteral("C02.BaK"), SnapshotImage(2));
    struct Case {
        int Position;
        bool ByEscape; // the title-bar close and Escape go back as well
        QString Code;
        QString Turns;
    };
    // Both scenarios are applied with 0 turns elapsed, yet the menu shows 1 for code 1 and 編成中 for
    // code 2, so the turn text depends on the scenario as well as on the count.
    const Case cases[] = {
        {0, false, QStringLiteral("1"), QStringLiteral("1")},
        {1, true, QStringLiteral("2"), QStringLiteral("編成中")},
    };
    for (const Case& c : cases) {
        ScreenTest::Reset();
        LoadSave(28);
        Form2 menu;
        menu.Load();
        auto* code = ScreenTest::Find<QLabel>(&menu, QStringLiteral("Label2"));
        auto* turns = ScreenTest::Find<QLabel>(&menu, QStringLiteral("Label3"));
        auto* title = ScreenTest::Find<QLabel>(&menu, QStringLiteral("Label7"));
        auto* year = ScreenTest::Find<QLabel>(&menu, QStringLiteral("Label4"));
        ASSERT_EQ(code->text(), QStringLiteral("28"));
        // Taken before the change, because the year has to read the same after going back even
        // though code, title and turns are new.
        const QString yearText = year->text();

        menu.show();
        OpenFromMenu(menu, [&](Form9& form) {
            ScreenTest::Find<QComboBox>(&form, QStringLiteral("Combo1"))
                ->setCurrentIndex(c.Position);
            ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command2"))->click();
            EXPECT_EQ(code->text(), QStringLiteral("28")); // not before "戻る"
            if (c.ByEscape) {
                QTest::keyClick(&form, Qt::Key_Escape);
            } else {
                ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command1"))->click();
            }
            EXPECT_FALSE(form.isVisible());
            // Both ways out end with Rejected, even after a scenario was applied, so the menu
            // cannot use the result to tell whether its summary needs refreshing.
            EXPECT_EQ(form.result(), QDialog::Rejected);
        });
        EXPECT_TRUE(menu.isVisible());
        EXPECT_EQ(code->text(), c.Code);
        EXPECT_EQ(turns->text(), c.Turns);
        EXPECT_EQ(title->text(), Title(c.Position));
        EXPECT_EQ(year->text(), yearText);
        EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 0);
    }
}

TEST_F(Form9Test, BackWithAnUnknownScenarioCodeShowsForm5) {
    LoadSave(28);
    Form2 menu;
    menu.Load();
    // Set only after the menu has loaded with the known code 28, so the one error counted below
    // comes from going back and not from the menu's first load.
    LoadedSave.Data.ScenarioCode = 34; // as a save of an unknown scenario would hold
    menu.show();
    OpenFromMenu(menu, [](Form9& form) {
        EXPECT_TRUE(
            ScreenTest::Find<QComboBox>(&form, QStringLiteral("Combo1"))->currentText().isEmpty());
        ScreenTest::Find<QPushButton>(&form, QStringLiteral("Command1"))->click();
    });
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 1);
    // The code label is brought up to date even though the error screen was shown.
    EXPECT_EQ(ScreenTest::Find<QLabel>(&menu, QStringLiteral("Label2"))->text(),
              QStringLiteral("34"));
}

// The main menu's hidden "File" button: the fixed Windows paths are plain file
// names in the working directory elsewhere, which lets the test reach them.
TEST_F(Form9Test, HiddenCaptureUsesTheFixedPathsAndReportsAMissingSource) {
    const QString snapshot = Snapshots.filePath(QStringLiteral("b:\\qmt\\C42.BaK"));
    // At this point the source S042.fts does not exist, so the call reports it by name and must
    // not leave a C42.BaK behind.
    CaptureSnapshotFromFixedPaths(nullptr);
    ASSERT_EQ(ScreenTest::Messages.size(), 1);
    EXPECT_TRUE(ScreenTest::Messages[0].contains(QStringLiteral("S042.fts")));
    EXPECT_FALSE(QFile::exists(snapshot));
#ifndef Q_OS_WIN
    // Clears the message from the first call, so the empty list below speaks for the second one.
    ScreenTest::Reset();
    ASSERT_TRUE(WriteFile(Snapshots.filePath(QStringLiteral("b:\\qmt\\S042.fts")), PatternImage()));
    CaptureSnapshotFromFixedPaths(nullptr);
    EXPECT_TRUE(ScreenTest::Messages.isEmpty());
    ASSERT_TRUE(QFile::exists(snapshot));
    // The capture joins 4575 bytes from offset 13811 and 4640 from 22066 into 9215. The first part
    // is one byte shorter than the 4576 bytes that applying a snapshot writes back there.
    EXPECT_EQ(ReadFile(snapshot),
              PatternImage().mid(13811, 4575) + PatternImage().mid(22066, 4640));
#endif
}
