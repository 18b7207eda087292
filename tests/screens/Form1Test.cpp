// The file chooser: its lists, the chosen path, drives and directories that
// cannot be read, loads that fail, and its ways out.
#include "screens/Form1.h"
#include "MenuTest.h"
#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "screens/Form2.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenTexts.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <functional>
#include <vector>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Drives a live Form1 through its child widgets, found by object name, and checks what the user
// would see. A typical test fills a temporary folder, opens it with OpenDirectory, picks a file
// with Select, presses Command1 and then looks at form.Menu(), the labels and the lists. Results
// outside the form are read from shared state: ScreenTest::Messages, ScreenTest::EndProgramCalls
// and LoadedSave. A test that goes through several cases therefore calls ScreenTest::Reset()
// between them, so that one case's messages are not counted in the next.
class Form1Test : public ScreenTest::MenuTest {
protected:
    // The texts come in row order, so comparing the result with a list checks the sorting as well
    // as the content.
    static QStringList Names(QListWidget* list) {
        QStringList names;
        for (int i = 0; i < list->count(); ++i) {
            names << list->item(i)->text();
        }
        return names;
    }
    // The default single byte is enough for a file to be listed, but not to be loaded: even 100
    // bytes are refused as too short. Tests that load need Fixture::TempSave. A failed ASSERT here
    // leaves only this helper; the test itself goes on.
    static void Touch(const QString& path, const QByteArray& bytes = QByteArray("x")) {
        ASSERT_TRUE(Fixture::WriteFile(path, bytes)) << path.toStdString();
    }
    // The name must be written exactly as File1 shows it, letter case included. The size check
    // returns before front() could be called on an empty result.
    static void Select(Form1& form, const QString& name) {
        auto* files = ScreenTest::Find<QListWidget>(&form, "File1");
        const auto found = files->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        files->setCurrentItem(found.front());
    }
    // Opens the Dir1 entry for the directory as the user does: the entry is
    // made current and Enter pressed.
    static void OpenInDir1(Form1& form, const QString& path) {
        // Entries are matched by the path in their user data, not by their text, so the path must
        // have the same cleaned form that the list stores.
        auto* dirs = ScreenTest::Find<QListWidget>(&form, "Dir1");
        for (int i = 0; i < dirs->count(); ++i) {
            if (dirs->item(i)->data(Qt::UserRole).toString() == path) {
                dirs->setCurrentRow(i);
                QTest::keyClick(dirs, Qt::Key_Return);
                // Enter may have filled the list anew by now, so the loop must not go on over its
                // rows.
                return;
            }
        }
        ADD_FAILURE() << "Dir1 has no entry " << path.toStdString();
    }
    static QString Label(Form1& form, const char* name) {
        return ScreenTest::Find<QLabel>(&form, name)->text();
    }
    static QPushButton* Button(Form1& form, const char* name) {
        return ScreenTest::Find<QPushButton>(&form, name);
    }
};

TEST_F(Form1Test, StartsOnTheCurrentDirectoryWithNothingChosen) {
    QTemporaryDir folder;
    Touch(folder.filePath(QStringLiteral("Save01.fts")));
    const QString before = QDir::currentPath();
    // The chooser takes its start directory from the process, so the change must come before the
    // form is constructed.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    Form1 form;
    // The working directory belongs to the whole process. It is put back as soon as the form has
    // read it, before any check can end the test early.
    QDir::setCurrent(before);
    form.show();

    // Both sides are made canonical, because the system may report the working directory with
    // symbolic links resolved while the temporary path still contains them.
    EXPECT_EQ(QDir(form.DirectoryPath()).canonicalPath(), QDir(folder.path()).canonicalPath());
    EXPECT_EQ(Names(ScreenTest::Find<QListWidget>(&form, "File1")),
              QStringList{QStringLiteral("Save01.fts")});
    EXPECT_EQ(Label(form, "Label1"), QStringLiteral("Version 1.12 By Wendrox"));
    EXPECT_TRUE(ScreenTest::Find<QLabel>(&form, "Label1")->alignment().testFlag(Qt::AlignHCenter));
    EXPECT_EQ(Label(form, "Label2"), QString());
    // A child widget counts as visible only when its window is shown, so these checks mean
    // something only after form.show().
    EXPECT_FALSE(ScreenTest::Find<QLabel>(&form, "Label3")->isVisible());
    EXPECT_FALSE(Button(form, "Command1")->isVisible());
    EXPECT_EQ(Button(form, "Command1")->text(), QStringLiteral("読み込む"));
    EXPECT_TRUE(Button(form, "Command2")->isVisible());
    EXPECT_EQ(Button(form, "Command2")->text(), QStringLiteral("終了"));

    auto* drives = ScreenTest::Find<QComboBox>(&form, "Drive1");
    ASSERT_GT(drives->count(), 0);
#ifndef Q_OS_WIN
    EXPECT_EQ(drives->itemData(0).toString(), QStringLiteral("/"));
#endif
    EXPECT_GE(drives->currentIndex(), 0);
}

// Dir1 is a tree: the directories down to the shown one, each with an open
// folder, then its subdirectories, each with a closed one.
TEST_F(Form1Test, DirectoryTreeHasOpenFoldersDownToTheShownOneAndClosedOnesBelow) {
    QTemporaryDir folder;
    // "b" is made before "a" so that the order checked below can come only from sorting, not from
    // the order of creation.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("b")));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("a")));
    Form1 form;
    ASSERT_TRUE(form.OpenDirectory(folder.path()));

    auto* dirs = ScreenTest::Find<QListWidget>(&form, "Dir1");
    // The current row marks the shown directory. If it is row 2, rows 0 to 2 are the path down to
    // it, rows 3 and 4 are "a" and "b", and the count is 2 + 3 = 5.
    const int shown = dirs->currentRow();
    ASSERT_EQ(dirs->count(), shown + 3);
    EXPECT_EQ(dirs->item(shown)->data(Qt::UserRole).toString(),
              QDir::cleanPath(QDir(folder.path()).absolutePath()));
    // Trimmed, so the check does not depend on blanks placed around the name.
    EXPECT_EQ(dirs->item(shown + 1)->text().trimmed(), QStringLiteral("a"));
    EXPECT_EQ(dirs->item(shown + 2)->text().trimmed(), QStringLiteral("b"));
    const QIcon open = dirs->item(0)->icon();
    const QIcon closed = dirs->item(shown + 1)->icon();
    ASSERT_FALSE(open.isNull());
    ASSERT_FALSE(closed.isNull());
    // QIcon has no comparison of its own, so the drawn pixels are compared. The two icons must
    // differ first, or the loop below would pass with one icon used for every row.
    EXPECT_NE(open.pixmap(16).toImage(), closed.pixmap(16).toImage());
    for (int row = 0; row < dirs->count(); ++row) {
        const QIcon& expected = row <= shown ? open : closed;
        EXPECT_EQ(dirs->item(row)->icon().pixmap(16).toImage(), expected.pixmap(16).toImage())
            << row;
    }
}

TEST_F(Form1Test, FileListShowsSaveFilesInAnyLetterCase) {
    QTemporaryDir folder;
    // The first four names are the ones to be listed. The others each break the pattern in one
    // place: something before "Save", something after ".fts", another extension, or another
    // beginning.
    for (const char* name : {"Save01.fts", "SAVE02.FTS", "save03.Fts", "Save.fts", "MySave01.fts",
                             "Save01.fts.bak", "Save04.txt", "Data.fts"}) {
        Touch(folder.filePath(QString::fromLatin1(name)));
    }
    // A folder whose name fits the pattern must stay out of the file list.
    QDir(folder.path()).mkdir(QStringLiteral("Save05.fts"));
    Form1 form;
    ASSERT_TRUE(form.OpenDirectory(folder.path()));
    // The order ignores letter case. A plain comparison of character codes would put "SAVE02.FTS"
    // first, since 'A' comes before 'a'. "Save.fts" leads because '.' sorts before '0'.
    EXPECT_EQ(Names(ScreenTest::Find<QListWidget>(&form, "File1")),
              QStringList({QStringLiteral("Save.fts"), QStringLiteral("Save01.fts"),
                           QStringLiteral("SAVE02.FTS"), QStringLiteral("save03.Fts")}));
}

#ifndef Q_OS_WIN
// Only regular files, or links to them, are saves: a pipe, a link to a device
// and a folder with a save's name are not listed.
TEST_F(Form1Test, FileListShowsOnlyRegularFiles) {
    QTemporaryDir folder;
    const QDir dir(folder.path());
    Touch(dir.filePath(QStringLiteral("Save01.fts")));
    // A link counts as what it points to, so this one is listed under its own name.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("Save01.fts")),
                            dir.filePath(QStringLiteral("Save02.fts"))));
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("Save03.fts"))).constData(), 0600),
        0);
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("Save08.fts"))));
    // The target "gone" is never created: a link that leads nowhere is not listed either.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")),
                            dir.filePath(QStringLiteral("Save04.fts"))));
    ASSERT_TRUE(dir.mkdir(QStringLiteral("Save09.fts")));
    Form1 form;
    ASSERT_TRUE(form.OpenDirectory(folder.path()));
    EXPECT_EQ(Names(ScreenTest::Find<QListWidget>(&form, "File1")),
              QStringList({QStringLiteral("Save01.fts"), QStringLiteral("Save02.fts")}));
}
#endif

// The current file of File1 is the chosen one: the arrow keys choose as a
// click does, and Enter or a double-click loads it as "読み込む" does.
TEST_F(Form1Test, KeysAndDoubleClickChooseAndLoadTheFile) {
    const Fixture::TempSave save(Fixture::BlankImage());
    // This one-byte file is only ever chosen, never loaded. It gives the arrow keys a second row
    // to move to.
    Touch(QDir(save.FolderPath()).filePath(QStringLiteral("Save02.fts")));
    const auto pathOf = [&save](const char* name) {
        return ScreenTest::ChooserShownPath(
            QDir(save.FolderPath()).filePath(QString::fromLatin1(name)));
    };
    // Each pass builds a new form, because a successful load hides the chooser and opens the menu.
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Enter" : "double-click");
        ScreenTest::Reset();
        Form1 form;
        form.show();
        // Keyboard focus takes effect only in an active window, so setFocus and the key presses
        // below depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        ASSERT_TRUE(form.OpenDirectory(save.FolderPath()));
        auto* files = ScreenTest::Find<QListWidget>(&form, "File1");
        // The list taken by Tab has a current row: the first file, chosen.
        files->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(Label(form, "Label2"), pathOf("Save01.fts"));
        EXPECT_TRUE(Button(form, "Command1")->isVisible());
        QTest::keyClick(files, Qt::Key_Down);
        EXPECT_EQ(Label(form, "Label2"), pathOf("Save02.fts"));
        QTest::keyClick(files, Qt::Key_Up);
        EXPECT_EQ(Label(form, "Label2"), pathOf("Save01.fts"));

        if (byKey) {
            QTest::keyClick(files, Qt::Key_Return);
        } else {
            // visualItemRect answers in the coordinates of the viewport, so the mouse events are
            // sent to the viewport and not to the list itself.
            const QRect row = files->visualItemRect(files->item(0));
            QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, row.center());
        }
        EXPECT_TRUE(ScreenTest::Messages.isEmpty())
            << ScreenTest::Messages.join("\n").toStdString();
        // The label shows native separators while SavePath keeps forward slashes, so the shown
        // path is converted before the comparison.
        EXPECT_EQ(LoadedSave.Data.SavePath, QDir::fromNativeSeparators(pathOf("Save01.fts")));
        ASSERT_NE(form.Menu(), nullptr);
        EXPECT_FALSE(form.isVisible());
    }
}

// A save given on the command line, or dropped onto the chooser, opens the
// chooser on its folder with it chosen and loads it at once; a folder opens
// the chooser there.
TEST_F(Form1Test, OpenOrDropOfASaveLoadsItAndOfAFolderShowsIt) {
    const Fixture::TempSave save(Fixture::BlankImage());
    const QString sub = QDir(save.FolderPath()).filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkdir(sub));
    Touch(QDir(sub).filePath(QStringLiteral("Save05.fts")));
    // Plays both halves of a drop. A real drop arrives only after the drag was accepted, but
    // sendEvent does not enforce that, so acceptance is checked separately. Both events only point
    // to the mime data, which must outlive them.
    const auto drop = [](Form1& form, const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&form, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&form, &dropped);
    };
    const std::function<void(Form1&, const QString&)> ways[] = {
        [](Form1& form, const QString& path) { form.Open(path); }, drop};
    // Both ways in run through the same checks, so Open and a drop have to stay equal in what they
    // do.
    for (const auto& open : ways) {
        ScreenTest::Reset();
        Form1 form;
        form.show();
        // The folder comes first, while the chooser is still showing. It must change the directory
        // without loading anything or opening the menu.
        open(form, sub);
        EXPECT_EQ(form.DirectoryPath(), QDir::cleanPath(sub));
        EXPECT_EQ(form.Menu(), nullptr);
        EXPECT_TRUE(form.isVisible());

        // The same form now stands in "sub", so reaching the save also proves that Open moves the
        // chooser to the folder of the file.
        open(form, save.Path);
        EXPECT_TRUE(ScreenTest::Messages.isEmpty())
            << ScreenTest::Messages.join("\n").toStdString();
        EXPECT_EQ(form.DirectoryPath(), QDir::cleanPath(save.FolderPath()));
        auto* files = ScreenTest::Find<QListWidget>(&form, "File1");
        ASSERT_NE(files->currentItem(), nullptr);
        EXPECT_EQ(files->currentItem()->text(), QStringLiteral("Save01.fts"));
        EXPECT_EQ(Label(form, "Label2"), ScreenTest::ChooserShownPath(save.Path));
        EXPECT_EQ(LoadedSave.Data.SavePath,
                  QDir::fromNativeSeparators(ScreenTest::ChooserShownPath(save.Path)));
        ASSERT_NE(form.Menu(), nullptr);
        EXPECT_TRUE(form.Menu()->isVisible());
        EXPECT_FALSE(form.isVisible());

        // "戻る" on the menu comes back to the chooser on the save's folder.
        ScreenTest::Find<QPushButton>(form.Menu(), "Command8")->click();
        // Objects given to deleteLater go only when their deletion events are handled. No event
        // loop runs here, so those events are delivered by hand before the chooser is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.DirectoryPath(), QDir::cleanPath(save.FolderPath()));
    }
}

// A save that does not load leaves the chooser on its folder with the usual
// message; a path that does not exist is named and the lists stay.
TEST_F(Form1Test, OpenOfASaveThatFailsOrOfNothingLeavesTheChooser) {
    // An image of 100 bytes is below the smallest size of a save. The same number is expected in
    // the message further down.
    const Fixture::TempSave save(Fixture::BlankImage(100));
    Form1 form;
    form.show();
    form.Open(save.Path);
    ASSERT_EQ(ScreenTest::Messages.size(), 1);
    EXPECT_EQ(ScreenTest::Messages.front(),
              TooShortForSaveMessage(
                  QDir::fromNativeSeparators(ScreenTest::ChooserShownPath(save.Path)), 100));
    EXPECT_EQ(form.Menu(), nullptr);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.DirectoryPath(), QDir::cleanPath(save.FolderPath()));

    // Save77.fts is never created, so it stands for a path that does not exist.
    std::vector<QString> refused{QDir(save.FolderPath()).filePath(QStringLiteral("Save77.fts"))};
#ifndef Q_OS_WIN
    // A pipe is refused before anything would wait on it.
    refused.push_back(QDir(save.FolderPath()).filePath(QStringLiteral("Save78.fts")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(refused.back()).constData(), 0600), 0);
#endif
    for (const QString& path : refused) {
        // The form is kept while the messages are cleared, so exactly one message per refused path
        // can be asked for.
        ScreenTest::Reset();
        form.Open(path);
        ASSERT_EQ(ScreenTest::Messages.size(), 1);
        EXPECT_TRUE(ScreenTest::Messages.front().contains(QDir::toNativeSeparators(path)))
            << ScreenTest::Messages.front().toStdString();
        EXPECT_EQ(form.DirectoryPath(), QDir::cleanPath(save.FolderPath()));
        EXPECT_EQ(form.Menu(), nullptr);
    }
}

#ifndef Q_OS_WIN
// Started in a folder that has gone, the chooser says which and opens the
// home folder.
TEST_F(Form1Test, MissingStartFolderFallsBackToTheHomeFolder) {
    // The working directory and PWD are both shared by the whole process, so both are remembered
    // here and put back once the form exists.
    const QString before = QDir::currentPath();
    const QByteArray pwd = qgetenv("PWD");
    QString gone;
    {
        // The block ends the life of the QTemporaryDir, which deletes the folder while the process
        // still stands in it.
        QTemporaryDir folder;
        gone = QDir::cleanPath(folder.path());
        ASSERT_TRUE(QDir::setCurrent(gone));
        // The system can no longer give a path for a deleted working directory. PWD, set here as a
        // shell would set it, still holds the name that the message has to show.
        qputenv("PWD", QFile::encodeName(gone));
    }
    ASSERT_FALSE(QFileInfo::exists(gone));
    Form1 form;
    QDir::setCurrent(before);
    qputenv("PWD", pwd);

    EXPECT_EQ(ScreenTest::Messages,
              QStringList{Screens::MissingWorkingFolderMessage(gone, QDir::homePath())});
    // The check above compares with the function that builds the message; this one fixes the
    // wording itself, so a change of the text in that function is noticed too.
    EXPECT_EQ(
        ScreenTest::Messages.value(0),
        QStringLiteral("作業フォルダー「%1」はもうありません。\nホームフォルダー「%2」を開きます。")
            .arg(QDir::toNativeSeparators(gone), QDir::toNativeSeparators(QDir::homePath())));
    EXPECT_EQ(form.DirectoryPath(), QDir::cleanPath(QDir::homePath()));
    EXPECT_GT(ScreenTest::Find<QListWidget>(&form, "Dir1")->count(), 0);
}
#endif

TEST_F(Form1Test, SelectingAFileShowsItsFullPathAndOffersTheLoad) {
    QTemporaryDir folder;
    // The name is in lower case on purpose: only then does the label tell whether the chooser
    // changed the letters.
    Touch(folder.filePath(QStringLiteral("save01.fts")));
    Form1 form;
    form.show();
    ASSERT_TRUE(form.OpenDirectory(folder.path()));
    Select(form, QStringLiteral("save01.fts"));

#ifdef Q_OS_WIN
    // Windows: the name in upper case, as its file systems ignore letter case.
    EXPECT_EQ(Label(form, "Label2"),
              QDir::toNativeSeparators(QDir(folder.path()).filePath(QStringLiteral("SAVE01.FTS"))));
#else
    // Linux: the name keeps its letter case: on this file system SAVE01.FTS
    // would be another file.
    EXPECT_EQ(Label(form, "Label2"),
              QDir::toNativeSeparators(QDir(folder.path()).filePath(QStringLiteral("save01.fts"))));
#endif
    EXPECT_TRUE(ScreenTest::Find<QLabel>(&form, "Label3")->isVisible());
    EXPECT_EQ(Label(form, "Label3"), QStringLiteral("上記のファイルを読み込みます。いいですか？"));
    EXPECT_TRUE(Button(form, "Command1")->isVisible());
}

TEST_F(Form1Test, ChangingDirectoryKeepsTheChoiceAndLoadOpensTheFileFirstChosen) {
    const Fixture::TempSave save(Fixture::BlankImage()); // Save01.fts, a full-size save
    const QString first = save.Path;
    const QString other = QDir(save.FolderPath()).filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkdir(other));
    // A decoy in the other folder. Were the load to follow the list instead of the earlier choice,
    // it would take this one-byte file and fail.
    Touch(QDir(other).filePath(QStringLiteral("Save09.fts")));

    Form1 form;
    form.show();
    ASSERT_TRUE(form.OpenDirectory(save.FolderPath()));
    Select(form, QStringLiteral("Save01.fts"));
    OpenInDir1(form, other);

    EXPECT_EQ(form.DirectoryPath(), other);
    // File1 no longer holds the chosen file, so the label and the button below must rely on a path
    // kept apart from the list.
    EXPECT_EQ(Names(ScreenTest::Find<QListWidget>(&form, "File1")),
              QStringList{QStringLiteral("Save09.fts")});
    EXPECT_EQ(Label(form, "Label2"), ScreenTest::ChooserShownPath(first));
    EXPECT_TRUE(ScreenTest::Find<QLabel>(&form, "Label3")->isVisible());
    EXPECT_TRUE(Button(form, "Command1")->isVisible());

    // The directory above is listed too and can be opened again.
    OpenInDir1(form, QDir::cleanPath(save.FolderPath()));
    EXPECT_EQ(form.DirectoryPath(), QDir::cleanPath(save.FolderPath()));

    Button(form, "Command1")->click();
    EXPECT_TRUE(ScreenTest::Messages.isEmpty()) << ScreenTest::Messages.join("\n").toStdString();
    // The loaded path is that of the first choice, although nothing has been selected since the
    // directories were changed.
    EXPECT_EQ(LoadedSave.Data.SavePath,
              QDir::fromNativeSeparators(ScreenTest::ChooserShownPath(first)));
    EXPECT_NE(form.Menu(), nullptr);
}

// While the main menu is open the hidden chooser holds no window, nor the
// image it is painted into; "戻る" shows it again as the user left it.
TEST_F(Form1Test, HiddenChooserGivesBackItsWindowUntilShownAgain) {
    const Fixture::TempSave save(Fixture::BlankImage());
    Form1 form;
    form.show();
    // The native window must really be on screen before its position is read and before its
    // release can be tested.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(form.OpenDirectory(save.FolderPath()));
    Select(form, QStringLiteral("Save01.fts"));
    const QString shown = Label(form, "Label2");
    const QPoint place = form.pos();

    Button(form, "Command1")->click();
    ASSERT_NE(form.Menu(), nullptr);
    // The form lets go of its window in a call queued to itself, not while the click is being
    // handled. Without an event loop that call would still be waiting, and the window handle
    // checked below would still be there.
    QCoreApplication::sendPostedEvents(&form, QEvent::MetaCall);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowHandle(), nullptr);

    ScreenTest::Find<QPushButton>(form.Menu(), "Command8")->click(); // "戻る"
    EXPECT_TRUE(form.isVisible());
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The window is a new one by now, so its place has to have been carried over from the old one.
    EXPECT_EQ(form.pos(), place);
    EXPECT_EQ(Label(form, "Label2"), shown);
    EXPECT_TRUE(Button(form, "Command1")->isVisible());
    EXPECT_EQ(form.DirectoryPath(), QDir::cleanPath(save.FolderPath()));
}

TEST_F(Form1Test, DirectoryThatCannotBeReadIsNamedAndTheListsStay) {
    QTemporaryDir folder;
    Touch(folder.filePath(QStringLiteral("Save01.fts")));
    const QString gone = QDir(folder.path()).filePath(QStringLiteral("gone"));
    // The folder has to exist while Dir1 is filled, or there would be no entry to open. It is
    // removed only afterwards, so the list offers something that can no longer be read.
    ASSERT_TRUE(QDir().mkdir(gone));
    Form1 form;
    form.show();
    ASSERT_TRUE(form.OpenDirectory(folder.path()));
    auto* dirs = ScreenTest::Find<QListWidget>(&form, "Dir1");
    const QStringList dirsBefore = Names(dirs);
    ASSERT_TRUE(QDir(gone).removeRecursively());

    OpenInDir1(form, gone);

    ASSERT_EQ(ScreenTest::Messages.size(), 1);
    EXPECT_TRUE(ScreenTest::Messages.front().contains(QDir::toNativeSeparators(gone)))
        << ScreenTest::Messages.front().toStdString();
    EXPECT_EQ(form.DirectoryPath(), QDir::cleanPath(folder.path()));
    // The whole list is compared, including the entry for the folder that has gone: a failed
    // change must not rebuild it.
    EXPECT_EQ(Names(dirs), dirsBefore);
    EXPECT_EQ(Names(ScreenTest::Find<QListWidget>(&form, "File1")),
              QStringList{QStringLiteral("Save01.fts")});

    // The lists still work.
    Select(form, QStringLiteral("Save01.fts"));
    EXPECT_TRUE(Button(form, "Command1")->isVisible());
}

TEST_F(Form1Test, DriveThatCannotBeReadIsNamedAndTheDriveBeforeStays) {
    QTemporaryDir folder;
    Touch(folder.filePath(QStringLiteral("Save01.fts")));
    Form1 form;
    ASSERT_TRUE(form.OpenDirectory(folder.path()));
    auto* drives = ScreenTest::Find<QComboBox>(&form, "Drive1");
    const int before = drives->currentIndex();
    const QString missing = QDir(folder.path()).filePath(QStringLiteral("no-medium"));
    // A made-up drive: the item data holds the path to open, as with the real entries, and here
    // that path does not exist.
    drives->addItem(QStringLiteral("no medium"), missing);

    drives->setCurrentIndex(drives->count() - 1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends it itself. The index is set first because that is the state the form finds after a
    // real choice.
    emit drives->activated(drives->count() - 1);

    ASSERT_EQ(ScreenTest::Messages.size(), 1);
    EXPECT_TRUE(ScreenTest::Messages.front().contains(QDir::toNativeSeparators(missing)))
        << ScreenTest::Messages.front().toStdString();
    // The box already stood on the new entry, so the form has to move it back for the drive and
    // the lists to agree.
    EXPECT_EQ(drives->currentIndex(), before);
    EXPECT_EQ(form.DirectoryPath(), QDir::cleanPath(folder.path()));
    EXPECT_EQ(Names(ScreenTest::Find<QListWidget>(&form, "File1")),
              QStringList{QStringLiteral("Save01.fts")});
}

TEST_F(Form1Test, EachDriveReturnsToTheDirectoryLastShownOnIt) {
    QTemporaryDir here;
    QTemporaryDir otherDrive;
    Touch(otherDrive.filePath(QStringLiteral("Save07.fts")));
    Form1 form;
    ASSERT_TRUE(form.OpenDirectory(here.path()));
    auto* drives = ScreenTest::Find<QComboBox>(&form, "Drive1");
    // This is the drive that holds the temporary folder. It must be a real row, since the test
    // returns to it by this index.
    const int home = drives->currentIndex();
    ASSERT_GE(home, 0);
    // The second drive is only another temporary folder listed as one. It lies on the same disk,
    // so the form must go by the chosen entry and not by where the path really is.
    drives->addItem(QStringLiteral("other"), QDir::cleanPath(otherDrive.path()));

    drives->setCurrentIndex(drives->count() - 1);
    emit drives->activated(drives->count() - 1);
    // On the first visit nothing is remembered for this drive, so it opens at the path in its item
    // data.
    EXPECT_EQ(form.DirectoryPath(), QDir::cleanPath(otherDrive.path()));
    EXPECT_EQ(Names(ScreenTest::Find<QListWidget>(&form, "File1")),
              QStringList{QStringLiteral("Save07.fts")});

    drives->setCurrentIndex(home);
    emit drives->activated(home);
    // Coming back leads to the folder shown before the switch, not to the top of the drive.
    EXPECT_EQ(form.DirectoryPath(), QDir::cleanPath(here.path()));
    EXPECT_TRUE(ScreenTest::Messages.isEmpty()) << ScreenTest::Messages.join("\n").toStdString();
}

// A file that the main menu cannot read leaves the chooser as it was.
struct FailedLoadCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* Name;
    // The file is deleted after it was chosen, so the chooser still offers it when the load
    // begins.
    bool RemoveFile;
    // Length in bytes of the image written before the form opens.
    qsizetype Size;
    const char* Reason; // part of the message
};

// Joins the fixture's helpers with the parameter, so only the TEST_P cases run once per table row
// while the plain tests run once.
class Form1FailedLoad : public Form1Test, public ::testing::WithParamInterface<FailedLoadCase> {};

TEST_P(Form1FailedLoad, MessageNamesTheFileAndTheChooserStays) {
    const FailedLoadCase& c = GetParam();
    const Fixture::TempSave save(Fixture::BlankImage(c.Size));
    Form1 form;
    form.show();
    ASSERT_TRUE(form.OpenDirectory(save.FolderPath()));
    Select(form, QStringLiteral("Save01.fts"));
    if (c.RemoveFile) {
        // Must come after Select: a file removed earlier would not be in the list to be chosen.
        ASSERT_TRUE(QFile::remove(save.Path));
    }

    Button(form, "Command1")->click();

    ASSERT_EQ(ScreenTest::Messages.size(), 1);
    const QString message = ScreenTest::Messages.front();
    EXPECT_TRUE(message.contains(ScreenTest::ChooserShownPath(save.Path))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.Reason))) << message.toStdString();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Menu(), nullptr);
    // A load that fails is no reason to end the program.
    EXPECT_EQ(ScreenTest::EndProgramCalls, 0);
    EXPECT_TRUE(Button(form, "Command1")->isVisible());
}

// The missing file has full size, so its absence is the only thing wrong with it. The sizes 100
// and 0 must both be reported as too short, an empty file not being a case of its own.
const FailedLoadCase kFailedLoads[] = {
    {"Missing", true, SaveLayout::kMinFileSize, ""},
    {"Short", false, 100, "短すぎ"},
    {"Empty", false, 0, "短すぎ"},
};

// The lambda names each test after its case, so a failure reads as ".../Short" instead of ".../1".
INSTANTIATE_TEST_SUITE_P(Loads, Form1FailedLoad, ::testing::ValuesIn(kFailedLoads),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Form1Test, EndButtonTitleBarCloseAndEscapeEndTheProgram) {
    // Ending the program is only counted in these tests, so the same form can be asked again and
    // again.
    Form1 form;
    form.show();
    Button(form, "Command2")->click();
    EXPECT_EQ(ScreenTest::EndProgramCalls, 1);
    form.close();
    EXPECT_EQ(ScreenTest::EndProgramCalls, 2);
    // Escape from any of the lists.
    for (const char* name : {"Drive1", "Dir1", "File1"}) {
        const int before = ScreenTest::EndProgramCalls;
        QTest::keyClick(ScreenTest::Find<QWidget>(&form, name), Qt::Key_Escape);
        EXPECT_EQ(ScreenTest::EndProgramCalls, before + 1) << name;
    }
    QTest::keyClick(Button(form, "Command2"), Qt::Key_Return);
    // One for the button, one for the title bar, three for Escape in the lists and one for Enter
    // on the button: 6.
    EXPECT_EQ(ScreenTest::EndProgramCalls, 6);
}

// The context menu of a file in File1, by a right click on it, the Menu key
// or Shift+F10 on the current file, offers 「バックアップから戻す…」, which opens
// the restore dialog for that file; Escape closes the menu and opens nothing.
TEST_F(Form1Test, AFilesContextMenuOpensTheRestoreDialogForIt) {
    QTemporaryDir folder;
    Touch(folder.filePath(QStringLiteral("Save01.fts")));
    Touch(folder.filePath(QStringLiteral("Save02.fts")));
    Form1 form;
    form.OpenDirectory(folder.path());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* files = ScreenTest::Find<QListWidget>(&form, "File1");
    files->setFocus();
    // The first file is current at the start, so the right click on the second one has to move the
    // choice as well.
    Select(form, QStringLiteral("Save01.fts"));
    const QRect second = files->visualItemRect(files->item(1));

    struct Way {
        // Shown by SCOPED_TRACE when a check fails.
        const char* What;
        // Brings up the menu. The call returns only after the menu, and any dialog opened from it,
        // has closed.
        std::function<void()> Open;
        Qt::Key Answer;     // the key pressed in the menu after Down
        const char* Dialog; // the file the dialog is for; nullptr: none opens
    };
    // The order matters: the right click makes Save02.fts current, and the keyboard ways after it
    // act on the current file. Run first, they would open the dialog for Save01.fts.
    const std::vector<Way> ways = {
        {"right click on the second file",
         [&] {
             // The event goes to the viewport, where a real click on a row would land, with the
             // same point given in local and in global coordinates.
             QContextMenuEvent event(QContextMenuEvent::Mouse, second.center(),
                                     files->viewport()->mapToGlobal(second.center()));
             QApplication::sendEvent(files->viewport(), &event);
         },
         Qt::Key_Return, "Save02.fts"},
        // What the desktop's platform makes of the Menu key: a context menu
        // event for the focused list, at its current file.
        {"the Menu key",
         [&] {
             // The rectangle the list reports for its current file serves as the place of the
             // event, since a key press has no mouse position.
             const QPoint at = files->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
             QContextMenuEvent event(QContextMenuEvent::Keyboard, at, files->mapToGlobal(at));
             QApplication::sendEvent(files, &event);
         },
         Qt::Key_Return, "Save02.fts"},
        {"Shift+F10", [&] { QTest::keyClick(files, Qt::Key_F10, Qt::ShiftModifier); },
         Qt::Key_Return, "Save02.fts"},
        {"Escape in the menu", [&] { QTest::keyClick(files, Qt::Key_F10, Qt::ShiftModifier); },
         Qt::Key_Escape, nullptr},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.What);
        QStringList menuTexts;
        QString dialogFor;
        // An open menu runs its own event loop and blocks way.Open(), so the answer is queued
        // beforehand and runs inside that loop.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // A failed ASSERT leaves only this lambda; the checks after way.Open() still run.
            ASSERT_NE(menu, nullptr);
            for (const QAction* action : menu->actions()) {
                menuTexts << action->text();
            }
            // Queued before the keys are sent: Enter opens a modal dialog that blocks inside
            // keyClick, so code placed after the key press could not close it. This timer fires in
            // the dialog's own loop.
            QTimer::singleShot(0, [&] {
                if (auto* dialog = QApplication::activeModalWidget();
                    dialog != nullptr && dialog->objectName() == QLatin1String("RestoreDialog")) {
                    // The heading is read before Escape closes the dialog, as it is what tells
                    // which file the dialog was opened for.
                    dialogFor = ScreenTest::Find<QLabel>(dialog, "Label1")->text();
                    QTest::keyClick(dialog, Qt::Key_Escape);
                }
            });
            // Down makes the only entry current, as Enter would otherwise have nothing to trigger.
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, way.Answer);
        });
        way.Open();
        // Comparing the full list also makes sure that the menu offers nothing else.
        EXPECT_EQ(menuTexts, QStringList{Screens::kRestoreMenuEntry.toString()});
        EXPECT_EQ(dialogFor, way.Dialog
                                 ? Screens::BackupListHeading(QString::fromLatin1(way.Dialog))
                                 : QString());
        // Closing the menu or the dialog leaves the choice where the first way put it.
        EXPECT_EQ(files->currentItem()->text(), QStringLiteral("Save02.fts"));
    }
    // Escape ends the program when the chooser itself gets it, so this shows that the menu and the
    // dialog kept each Escape to themselves.
    EXPECT_EQ(ScreenTest::EndProgramCalls, 0);
}

} // namespace

// More than one file on the command line: the first is opened, and a message
// names the others, which are not.
TEST_F(Form1Test, OfSeveralFileArgumentsTheFirstOpensAndTheOthersAreNamed) {
    QByteArray image = Fixture::BlankImage();
    image[0] = 1; // a scenario the catalogue knows
    const Fixture::TempSave first(image);
    const QString second = QDir(first.FolderPath()).filePath(QStringLiteral("Save02.fts"));
    // This file is never created: the message names every further argument, whether or not it
    // exists.
    const QString third = QDir(first.FolderPath()).filePath(QStringLiteral("Save03.fts"));
    Touch(second);
    Form1 form;
    form.show();
    form.OpenArguments({first.Path, second, third});
    ASSERT_NE(form.Menu(), nullptr);
    EXPECT_EQ(LoadedSave.Data.SavePath,
              QDir::fromNativeSeparators(ScreenTest::ChooserShownPath(first.Path)));
    // The list must match as a whole, so the load of the first file may not add a message of its
    // own.
    EXPECT_EQ(ScreenTest::Messages,
              QStringList{Screens::OnlyFirstArgumentOpenedMessage(first.Path, {second, third})});
    // Fixes the wording and the layout: the opened file in the first sentence, then each file left
    // out on a line of its own, in the order given.
    EXPECT_EQ(ScreenTest::Messages.value(0),
              QStringLiteral("一度に開けるのは一つのファイルだけです。「%1」を開きました。\n"
                             "次のファイルは開いていません：\n「%2」\n「%3」")
                  .arg(QDir::toNativeSeparators(first.Path), QDir::toNativeSeparators(second),
                       QDir::toNativeSeparators(third)));

    // One file: no message.
    ScreenTest::Reset();
    Form1 one;
    one.OpenArguments({first.Path});
    EXPECT_NE(one.Menu(), nullptr);
    EXPECT_TRUE(ScreenTest::Messages.isEmpty());
}

#ifndef Q_OS_WIN
// A save whose name is no UTF-8 text (bytes of another encoding): listed with
// U+FFFD for the stray bytes, and loaded and saved by its own name.
TEST_F(Form1Test, ASaveWhoseNameIsNoTextLoadsAndSaves) {
    QTemporaryDir folder;
    // Neither 0x82 nor 0xBB can begin a UTF-8 character, so each is a stray byte of its own and
    // the shown name has two U+FFFD. The path is kept as bytes, because a QString could not carry
    // them unchanged.
    const QByteArray name = QFile::encodeName(folder.path()) + "/Save\x82\xbb.fts";
    QByteArray image = Fixture::BlankImage();
    image[0] = 1; // a scenario the catalogue knows
    {
        // The file is made with the system call, which takes the bytes of the name as they are.
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, image.constData(), static_cast<size_t>(image.size())), image.size());
        ::close(fd);
    }
    Form1 form;
    form.show();
    ASSERT_TRUE(form.OpenDirectory(folder.path()));
    // The list is searched by the shown text, the only form of the name that the user sees.
    Select(form, QStringLiteral("Save\uFFFD\uFFFD.fts"));
    EXPECT_EQ(Label(form, "Label2"),
              QDir::toNativeSeparators(folder.path()) + QStringLiteral("/Save\uFFFD\uFFFD.fts"));
    // The load must use the original bytes. The shown text encoded again would give EF BF BD for
    // each U+FFFD, the name of a file that does not exist.
    Button(form, "Command1")->click();
    EXPECT_TRUE(ScreenTest::Messages.isEmpty()) << ScreenTest::Messages.join("\n").toStdString();
    ASSERT_NE(form.Menu(), nullptr);
    // A changed value makes the saved file differ from the one written above, so a save that did
    // nothing would be noticed.
    LoadedSave.Data.ItemCounts[0] = 321;
    ScreenTest::Click(form.Menu(), "Command7");
    EXPECT_TRUE(ScreenTest::Messages.isEmpty()) << ScreenTest::Messages.join("\n").toStdString();
    // Only this one field may differ; every other byte has to come back as it was loaded.
    QByteArray expected = image;
    WriteS16Le(expected, SaveLayout::ItemCountField(0), 321);
    // Reading by the original bytes proves that the save went to the same file and not to one with
    // the replacement characters in its name.
    const int fd = ::open(name.constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // One byte more than the image, so a file that had grown would be read as longer and fail the
    // comparison instead of being cut to the expected length.
    QByteArray saved(image.size() + 1, '\0');
    const auto n = ::read(fd, saved.data(), static_cast<size_t>(saved.size()));
    ::close(fd);
    // Cut to the number of bytes really read, so the length of the file is compared along with its
    // content.
    saved.truncate(n);
    EXPECT_EQ(saved, expected);
    ::unlink(name.constData()); // QTemporaryDir removes names that are text only
}
#endif
