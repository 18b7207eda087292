// The chooser finds the saves: the saves loaded last are offered in Drive1
// and, at a start without arguments in a folder with no save, the last one is
// chosen; a save that is gone is passed over; a list that cannot be written
// leaves the load as it was; the C: drives of Wine prefixes in the home
// folder are drives of Drive1. Each test has its own home and data folder.
#include "screens/Form1.h"

#include "EnvironmentGuard.h"
#include "MenuTest.h"
#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "SeamsGuard.h"
#include "screens/ScreenTexts.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class FindingSavesTest : public ScreenTest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
#ifdef Q_OS_WIN
        // The data folder there is the shell's: the list goes to this home.
        Seams().RecentSavesFile = Home.filePath(QStringLiteral("recent-saves"));
#else
        Seams().RecentSavesFile.clear();
        qputenv("HOME", QFile::encodeName(Home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Home.filePath(QStringLiteral("data"))));
        qunsetenv("WINEPREFIX");
#endif
    }

    // Loads the save as "読み込む" does, in a chooser of its own.
    static void Load(const QString& path) {
        Form1 chooser;
        chooser.Open(path);
        ASSERT_NE(chooser.Menu(), nullptr) << path.toStdString();
    }

    // A chooser started without arguments in the folder, shown.
    static std::unique_ptr<Form1> StartIn(const QString& folder) {
        const QString before = QDir::currentPath();
        EXPECT_TRUE(QDir::setCurrent(folder));
        auto form = std::make_unique<Form1>();
        QDir::setCurrent(before);
        form->show();
        form->OpenArguments({});
        return form;
    }

    static QString Chosen(Form1& form) {
        const QListWidgetItem* item = ScreenTest::Find<QListWidget>(&form, "File1")->currentItem();
        return item != nullptr ? item->text() : QString();
    }

    // The entries of Drive1 after its drives, as they read.
    static QStringList RecentEntries(Form1& form) {
        auto* drives = ScreenTest::Find<QComboBox>(&form, "Drive1");
        QStringList entries;
        for (int i = 0; i < drives->count(); ++i) {
            if (drives->itemData(i).toString().isEmpty() && !drives->itemText(i).isEmpty()) {
                entries << drives->itemText(i);
            }
        }
        return entries;
    }

    static QString Real(const QString& path) {
        return QFileInfo(path).canonicalFilePath();
    }

    const EnvironmentGuard Environment{"HOME", "XDG_DATA_HOME", "WINEPREFIX"};
    const SeamsGuard Guard;
    QTemporaryDir Home;
    QTemporaryDir Empty;
};

TEST_F(FindingSavesTest, TheSaveLoadedLastIsChosenAtAStartInAFolderWithoutSaves) {
    const Fixture::TempSave older(Fixture::BlankImage(), QStringLiteral("Save01.fts"));
    const Fixture::TempSave last(Fixture::BlankImage(), QStringLiteral("Save02.fts"));
    Load(older.Path);
    Load(last.Path);

    const auto form = StartIn(Empty.path());
    EXPECT_EQ(Real(form->DirectoryPath()), Real(last.FolderPath()));
    EXPECT_EQ(Chosen(*form), QStringLiteral("Save02.fts"));
    EXPECT_EQ(ScreenTest::Find<QLabel>(form.get(), "Label2")->text(),
              ScreenTest::ChooserShownPath(last.Path));
    EXPECT_TRUE(ScreenTest::Find<QPushButton>(form.get(), "Command1")->isVisible());
    EXPECT_EQ(RecentEntries(*form),
              (QStringList{Screens::RecentSaveEntry(1, ScreenTest::ChooserShownPath(last.Path)),
                           Screens::RecentSaveEntry(2, ScreenTest::ChooserShownPath(older.Path))}));
    EXPECT_TRUE(ScreenTest::Messages.isEmpty()) << ScreenTest::Messages.join('\n').toStdString();

    // From the keyboard: the last entry of Drive1 shows the older save's
    // folder with it chosen, and stays shown, so that Up goes on to the next.
    ASSERT_TRUE(form->OpenDirectory(Empty.path()));
    auto* drives = ScreenTest::Find<QComboBox>(form.get(), "Drive1");
    drives->setFocus();
    QTest::keyClick(drives, Qt::Key_End);
    EXPECT_EQ(Real(form->DirectoryPath()), Real(older.FolderPath()));
    EXPECT_EQ(Chosen(*form), QStringLiteral("Save01.fts"));
    EXPECT_EQ(drives->currentText(),
              Screens::RecentSaveEntry(2, ScreenTest::ChooserShownPath(older.Path)));
    QTest::keyClick(drives, Qt::Key_Up);
    EXPECT_EQ(Chosen(*form), QStringLiteral("Save02.fts"));
    EXPECT_EQ(drives->currentText(),
              Screens::RecentSaveEntry(1, ScreenTest::ChooserShownPath(last.Path)));
}

TEST_F(FindingSavesTest, AStartInAFolderWithASaveStaysThere) {
    const Fixture::TempSave loaded(Fixture::BlankImage());
    Load(loaded.Path);
    QTemporaryDir game;
    ASSERT_TRUE(Fixture::WriteFile(game.filePath(QStringLiteral("Save09.fts")), "x"));

    const auto form = StartIn(game.path());
    EXPECT_EQ(Real(form->DirectoryPath()), Real(game.path()));
    EXPECT_EQ(Chosen(*form), QString());
    EXPECT_EQ(RecentEntries(*form),
              QStringList{Screens::RecentSaveEntry(1, ScreenTest::ChooserShownPath(loaded.Path))});
}

TEST_F(FindingSavesTest, ASaveThatIsGoneIsPassedOver) {
    const Fixture::TempSave kept(Fixture::BlankImage(), QStringLiteral("Save01.fts"));
    QString gonePath;
    {
        const Fixture::TempSave gone(Fixture::BlankImage(), QStringLiteral("Save02.fts"));
        gonePath = gone.Path;
        Load(kept.Path);
        Load(gone.Path);
    }
    ASSERT_FALSE(QFileInfo::exists(gonePath));

    const auto form = StartIn(Empty.path());
    EXPECT_EQ(Real(form->DirectoryPath()), Real(kept.FolderPath()));
    EXPECT_EQ(Chosen(*form), QStringLiteral("Save01.fts"));
    EXPECT_EQ(RecentEntries(*form),
              QStringList{Screens::RecentSaveEntry(1, ScreenTest::ChooserShownPath(kept.Path))});
    EXPECT_TRUE(ScreenTest::Messages.isEmpty());

    // Gone while the chooser is open: choosing it says so, and the lists stay.
    ASSERT_TRUE(QFile::remove(kept.Path));
    auto* drives = ScreenTest::Find<QComboBox>(form.get(), "Drive1");
    const int before = drives->currentIndex();
    const int entry = drives->count() - 1;
    drives->setCurrentIndex(entry);
    emit drives->activated(entry);
    ASSERT_EQ(ScreenTest::Messages.size(), 1);
    EXPECT_TRUE(ScreenTest::Messages.front().contains(ScreenTest::ChooserShownPath(kept.Path)))
        << ScreenTest::Messages.front().toStdString();
    EXPECT_EQ(drives->currentIndex(), before);
}

TEST_F(FindingSavesTest, AListThatCannotBeWrittenLeavesTheLoadAsItWas) {
    // A file stands where the list's folder would be made.
    ASSERT_TRUE(Fixture::WriteFile(Home.filePath(QStringLiteral("data")), "x"));
    Seams().RecentSavesFile = Home.filePath(QStringLiteral("data/recent-saves"));
    const Fixture::TempSave save(Fixture::BlankImage());

    Form1 chooser;
    chooser.Open(save.Path);
    EXPECT_NE(chooser.Menu(), nullptr);
    EXPECT_TRUE(ScreenTest::Messages.isEmpty()) << ScreenTest::Messages.join('\n').toStdString();
    EXPECT_EQ(Fixture::ReadFile(save.Path), Fixture::BlankImage());
    EXPECT_EQ(QDir(Home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("data")});
}

#ifndef Q_OS_WIN
// Drive1 holds the C: drives of the Wine prefixes in the home folder, by
// their names, and a folder in one of them is on that drive.
TEST_F(FindingSavesTest, WinePrefixDrivesAreInTheDriveList) {
    const QDir home(Home.path());
    ASSERT_TRUE(home.mkpath(QStringLiteral(".wine/drive_c/Game")));
    ASSERT_TRUE(home.mkpath(QStringLiteral(".steam/steam/steamapps/compatdata/123/pfx/drive_c")));
    const QString game = home.filePath(QStringLiteral(".wine/drive_c/Game"));

    Form1 form;
    auto* drives = ScreenTest::Find<QComboBox>(&form, "Drive1");
    const int wine = drives->findText(QStringLiteral("C: (~/.wine)"));
    ASSERT_GE(wine, 0);
    EXPECT_EQ(drives->itemData(wine).toString(),
              Real(home.filePath(QStringLiteral(".wine/drive_c"))));
    EXPECT_GE(drives->findText(QStringLiteral("C: (Steam 123)")), 0);

    ASSERT_TRUE(form.OpenDirectory(game));
    EXPECT_EQ(drives->currentIndex(), wine);
    drives->setCurrentIndex(0);
    emit drives->activated(0);
    drives->setCurrentIndex(wine);
    emit drives->activated(wine); // back to the folder last shown on it
    EXPECT_EQ(Real(form.DirectoryPath()), Real(game));
}
#endif

} // namespace
