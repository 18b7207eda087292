/*
 * Checks the backups that saving makes, using real files in temporary folders. The tests load a
 * save image, edit the shared LoadedSave and call WriteSave, then compare the backup folder and
 * the save with what they expect. Order matters: a load makes the next save due for a backup, and
 * later saves make none until another load. The pruning test calls BackUpSaveFile directly, so it
 * needs neither a load nor an edit.
 */
#include "Backup.h"
#include "LoadedSave.h"
#include "SaveFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Fixture;

namespace {

class BackupTest : public ::testing::Test {
protected:
    // LoadedSave outlives each test, so it is reset here to keep one test's edits out of the next.
    void SetUp() override { LoadedSave = SaveData{}; }

    QStringList BackupNames() const {
        return QDir(Backups.path()).entryList(QDir::Files, QDir::Name);
    }

    OwnBackupFolder Backups;
};

} // namespace

TEST_F(BackupTest, TheFirstSaveAfterALoadBacksTheFileUpOnce) {
    const QByteArray original = PatternImage(27000); // longer than the layout: copied whole
    const TempSave file(original);
    LoadImage(file);
    LoadedSave.ItemCounts[0] = 5;
    EXPECT_EQ(WriteSave(), std::nullopt);
    const QStringList first = BackupNames();
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(first[0].startsWith(QStringLiteral("Save01.fts-"))) << first[0].toStdString();
    EXPECT_TRUE(first[0].endsWith(QStringLiteral(".bak")));
    EXPECT_EQ(ReadFile(QDir(Backups.path()).filePath(first[0])), original);

    LoadedSave.ItemCounts[0] = 6;
    WriteSave();
    EXPECT_EQ(BackupNames().size(), 1);

    LoadImage(file); // loading again: the next save backs up again
    LoadedSave.ItemCounts[0] = 7;
    WriteSave();
    const QStringList names = BackupNames();
    ASSERT_EQ(names.size(), 2);
    // Picks whichever name is not the first backup, without relying on how the two sort. If the
    // first backup has vanished, the name is empty.
    const QString newest =
        names.contains(first[0]) ? names[names[0] == first[0] ? 1 : 0] : QString();
    // The backup holds the file as it was before this save: 6 from the second save, not the 7 just
    // written.
    EXPECT_EQ(WordAt(ReadFile(QDir(Backups.path()).filePath(newest)), 26819), 6);
    EXPECT_FALSE(QFile::exists(file.FolderPath() + QStringLiteral("/Save01.fts.bak")));
    EXPECT_EQ(QDir(file.FolderPath()).entryList(QDir::Files), QStringList{"Save01.fts"});
}

TEST_F(BackupTest, KeepsTheTwentyNewestOfEachSave) {
    const TempSave file(PatternImage());
    const TempSave other(PatternImage()); // same file name, another folder
    const QString mine = BackUpSaveFile(file.Path, file.Read());
    const QString theirs = BackUpSaveFile(other.Path, other.Read());
    // 11 characters of "Save01.fts-", 8 that differ between the two folders, and a dash make 20.
    const QString minePrefix = QFileInfo(mine).fileName().left(20); // "Save01.fts-xxxxxxxx-"
    const QString theirPrefix = QFileInfo(theirs).fileName().left(20);
    ASSERT_NE(minePrefix, theirPrefix);
    // Older backups of both saves, made in 2020.
    QDir folder(Backups.path());
    for (int i = 0; i < 20; ++i) {
        for (const QString& prefix : {minePrefix, theirPrefix}) {
            // Adding 10 keeps the day at two digits, 10 to 29, so sorting by name is sorting by
            // date.
            QFile f(folder.filePath(prefix + QStringLiteral("202001%1-120000.bak").arg(i + 10)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    BackUpSaveFile(file.Path, file.Read());
    const QStringList mineLeft = folder.entryList({minePrefix + "*"}, QDir::Files, QDir::Name);
    // 20 old ones and two new make 22, so the 10th and 11th of January go and the 12th comes
    // first.
    ASSERT_EQ(mineLeft.size(), kBackupsKeptPerSave);
    // The newest two and the 18 newest of 2020 stay.
    EXPECT_EQ(mineLeft.first(), minePrefix + QStringLiteral("20200112-120000.bak"));
    EXPECT_TRUE(mineLeft.contains(QFileInfo(mine).fileName()));
    // Its own backup and the 20 old ones: pruning one save's backups leaves the other's alone,
    // even above the limit.
    EXPECT_EQ(folder.entryList({theirPrefix + "*"}, QDir::Files).size(), 21);
}

TEST_F(BackupTest, ASaveGoesAheadWhenNoBackupCanBeMade) {
    const QByteArray original = PatternImage();
    const TempSave file(original);
    LoadImage(file);
    // A regular file where the backup folder would be: no folder can be made.
    QFile blocker(Backups.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    BackupFolderOverride = Backups.filePath(QStringLiteral("blocker/backups"));

    LoadedSave.ItemCounts[1] = 99;
    const auto warning = WriteSave();
    ASSERT_TRUE(warning.has_value());
    EXPECT_TRUE(warning->contains(QDir::toNativeSeparators(file.Path)));
    EXPECT_TRUE(warning->contains(QDir::toNativeSeparators(BackupFolderOverride)));
    // Item count 1 is two bytes after count 0 at 26819.
    EXPECT_EQ(WordAt(file.Read(), 26821), 99);
    EXPECT_EQ(BackupNames(), QStringList{"blocker"});

    // Once a folder can be written again, the next save makes the backup.
    BackupFolderOverride = Backups.path();
    LoadedSave.ItemCounts[1] = 100;
    EXPECT_EQ(WriteSave(), std::nullopt);
    // The blocker and the new backup: the failed attempt did not use up this load's backup.
    EXPECT_EQ(BackupNames().size(), 2);
}
