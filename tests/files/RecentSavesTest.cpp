// The list of the saves loaded last: newest first, each once, ten at most,
// the gone ones passed over, written in one step, and a write that cannot be
// made leaves nothing and says nothing.
#include "files/RecentSaves.h"
#include "files/FileIdentity.h"

#include "EnvironmentGuard.h"
#include "SaveFixture.h"
#include "SeamsGuard.h"
#include "files/TestSeams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RecentSavesTest : public ::testing::Test {
protected:
    void SetUp() override { Seams().RecentSavesFile = Data.filePath(QStringLiteral("recent")); }

    // A save file of the game's folder, made there.
    QString Save(int number) const {
        const QString path = Game.filePath(QStringLiteral("Save%1.fts").arg(number));
        EXPECT_TRUE(Fixture::WriteFile(path, QByteArray("x")));
        return path;
    }

    SeamsGuard Guard;
    QTemporaryDir Data;
    QTemporaryDir Game;
};

TEST_F(RecentSavesTest, NewestFirstEachOnceTenAtMost) {
    EXPECT_EQ(RecentSaves(), QStringList()); // no list yet
    QStringList loaded;
    for (int i = 1; i <= 12; ++i) {
        loaded.prepend(Save(i));
        ASSERT_TRUE(RememberLoadedSave(loaded.front()));
    }
    EXPECT_EQ(RecentSaves(), loaded.mid(0, kRecentSavesKept));

    // Loaded again: first, and only there.
    ASSERT_TRUE(RememberLoadedSave(loaded[5]));
    QStringList expected = loaded.mid(0, kRecentSavesKept);
    expected.move(5, 0);
    EXPECT_EQ(RecentSaves(), expected);
    // The folder holds the list alone: no temporary file is left.
    EXPECT_EQ(QDir(Data.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("recent")});

    // The save that is first already, loaded again: the list is not written
    // (the same file, not a new one renamed over it).
    FileIdentity before;
    FileIdentity after;
    SystemError error;
    ASSERT_TRUE(SystemFile::IdentityOfPath(Seams().RecentSavesFile, before, error));
    ASSERT_TRUE(RememberLoadedSave(loaded[5]));
    ASSERT_TRUE(SystemFile::IdentityOfPath(Seams().RecentSavesFile, after, error));
    EXPECT_EQ(after, before);
    EXPECT_EQ(RecentSaves(), expected);
}

TEST_F(RecentSavesTest, GoneSavesArePassedOverAndDroppedAtTheNextWrite) {
    const QString a = Save(1);
    const QString b = Save(2);
    const QString c = Save(3);
    for (const QString& path : {a, b, c}) {
        ASSERT_TRUE(RememberLoadedSave(path));
    }
    ASSERT_TRUE(QFile::remove(b));
    ASSERT_TRUE(QDir(Game.path()).mkdir(QStringLiteral("Save2.fts"))); // a folder is no save
    const QByteArray before = Fixture::ReadFile(Seams().RecentSavesFile);

    EXPECT_EQ(RecentSaves(), (QStringList{c, a}));
    EXPECT_EQ(Fixture::ReadFile(Seams().RecentSavesFile), before); // reading writes nothing

    ASSERT_TRUE(RememberLoadedSave(a));
    EXPECT_EQ(Fixture::ReadFile(Seams().RecentSavesFile),
              QFile::encodeName(a) + '\n' + QFile::encodeName(c) + '\n');
}

TEST_F(RecentSavesTest, WhatAListCannotHoldOrAFailedWriteChangesNothing) {
    const QString a = Save(1);
    ASSERT_TRUE(RememberLoadedSave(a));
    const QByteArray before = Fixture::ReadFile(Seams().RecentSavesFile);

#ifndef Q_OS_WIN // no name holds a line break there
    // A name with a line break in it would read back as two paths.
    const QString broken = Game.filePath(QStringLiteral("Save\n2.fts"));
    ASSERT_TRUE(Fixture::WriteFile(broken, QByteArray("x")));
    EXPECT_FALSE(RememberLoadedSave(broken));
    EXPECT_EQ(Fixture::ReadFile(Seams().RecentSavesFile), before);
#endif

    // The folder of the list cannot be made: a file stands in its place.
    ASSERT_TRUE(Fixture::WriteFile(Data.filePath(QStringLiteral("file")), QByteArray("x")));
    Seams().RecentSavesFile = Data.filePath(QStringLiteral("file/recent"));
    EXPECT_FALSE(RememberLoadedSave(a));
    EXPECT_EQ(RecentSaves(), QStringList());
    EXPECT_EQ(QDir(Data.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("file"), QStringLiteral("recent")}));
}

#ifndef Q_OS_WIN
// Without the seam the list is "recent-saves" in the editor's data folder.
TEST_F(RecentSavesTest, KeptInTheEditorsDataFolder) {
    const EnvironmentGuard environment{"XDG_DATA_HOME"};
    Seams().RecentSavesFile.clear();
    qputenv("XDG_DATA_HOME", QFile::encodeName(Data.path()));
    const QString a = Save(1);
    ASSERT_TRUE(RememberLoadedSave(a));
    EXPECT_EQ(RecentSavesFile(), Data.filePath(QStringLiteral("vormel-editor/recent-saves")));
    EXPECT_EQ(Fixture::ReadFile(RecentSavesFile()), QFile::encodeName(a) + '\n');
}
#endif

} // namespace
