#include "files/Backup.h"
#include "ChildProcess.h"
#include "FaultPlan.h"
#include "SaveFixture.h"
#include "SeamsGuard.h"
#include "files/BinaryFile.h"
#include "files/SystemFile.h"
#include "save/OpenSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

#include <functional>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The save these tests have open, as the editor would have it.
OpenSave LoadedSave;

} // namespace

using namespace Fixture;
using Op = FileIo::Operation;

namespace {

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override { LoadedSave = OpenSave{}; }

    // Every file in the backup folder, as a path below it.
    QStringList BackupNames() const { return Backups.Files(); }

    OwnBackupFolder Backups;
};

// Backs up the file at path as a save does, from the open file. The backup
// only reads it, so a save its owner may only read is backed up here as well,
// as any user, not root alone.
QString BackUp(const QString& path) {
    BinaryFile file(path, BinaryFile::Mode::Read);
    return BackUpSaveFile(file);
}

} // namespace

TEST_F(BackupTest, TheFirstSaveAfterALoadBacksTheFileUpOnce) {
    const QByteArray original = PatternImage(27000); // longer than the layout: copied whole
    const TempSave file(original);
    LoadImage(LoadedSave, file);
    LoadedSave.Data.ItemCounts[0] = 5;
    EXPECT_EQ(WriteSave(LoadedSave), std::nullopt);
    const QStringList first = BackupNames();
    ASSERT_EQ(first.size(), 1);
    // "<game folder>-<hash>/Save01.fts/<UTC time>.bak"
    const QStringList parts = first[0].split(u'/');
    ASSERT_EQ(parts.size(), 3) << first[0].toStdString();
    EXPECT_EQ(parts[0].left(parts[0].size() - 17), QFileInfo(file.FolderPath()).fileName());
    EXPECT_EQ(parts[1], QStringLiteral("Save01.fts"));
    EXPECT_TRUE(parts[2].endsWith(QStringLiteral("Z.bak"))) << first[0].toStdString();
    EXPECT_EQ(ReadFile(QDir(Backups.path()).filePath(first[0])), original);

    LoadedSave.Data.ItemCounts[0] = 6;
    WriteSave(LoadedSave);
    EXPECT_EQ(BackupNames().size(), 1);

    LoadImage(LoadedSave, file); // loading again: the next save backs up again
    LoadedSave.Data.ItemCounts[0] = 7;
    WriteSave(LoadedSave);
    const QStringList names = BackupNames();
    ASSERT_EQ(names.size(), 2);
    const QString newest =
        names.contains(first[0]) ? names[names[0] == first[0] ? 1 : 0] : QString();
    EXPECT_EQ(ReadS16Le(ReadFile(QDir(Backups.path()).filePath(newest)), 26819), 6);
    EXPECT_FALSE(QFile::exists(file.FolderPath() + QStringLiteral("/Save01.fts.bak")));
    EXPECT_EQ(QDir(file.FolderPath()).entryList(QDir::Files), QStringList{"Save01.fts"});
}

TEST_F(BackupTest, AFileTheGameSavedInTheSavesPlaceIsBackedUpAgain) {
    // The game saves by writing a new file and renaming it over the old: the
    // next save writes into a file never backed up, and backs it up once.
    const QByteArray original = PatternImage(27000);
    const TempSave file(original);
    LoadImage(LoadedSave, file);
    LoadedSave.Data.ItemCounts[0] = 5;
    WriteSave(LoadedSave);
    ASSERT_EQ(BackupNames().size(), 1);

    QByteArray game = file.Read();
    game[3] = static_cast<char>(~game[3]);
    const QString next = file.Dir.filePath(QStringLiteral("Save01.tmp"));
    ASSERT_TRUE(WriteFile(next, game));
    SystemError error;
    ASSERT_TRUE(SystemFile::RenameOver(next, file.Path, error));
    for (const int count : {6, 7}) {
        LoadedSave.Data.ItemCounts[0] = static_cast<std::int16_t>(count);
        WriteSave(LoadedSave, [] { return true; });
    }
    const QStringList names = BackupNames();
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [&](const QString& name) {
                                return ReadFile(QDir(Backups.path()).filePath(name)) == game;
                            }),
              1);
    EXPECT_EQ(ReadS16Le(file.Read(), 26819), 7);
}

TEST_F(BackupTest, KeepsTheTwentyNewestOfEachSave) {
    const TempSave file(PatternImage());
    const TempSave other(PatternImage()); // same file name, another folder
    const TempSave neighbour(PatternImage(), QStringLiteral("Save02.fts"));
    neighbour.Write(PatternImage()); // beside nothing: its own game folder
    const QString mine = BackUp(file.Path);
    const QString theirs = BackUp(other.Path);
    const QDir mineFolder = QFileInfo(mine).dir();
    const QDir theirFolder = QFileInfo(theirs).dir();
    ASSERT_NE(mineFolder, theirFolder);
    // Older backups of both saves, made in 2020.
    for (int i = 0; i < 20; ++i) {
        for (const QDir& folder : {mineFolder, theirFolder}) {
            const QString name = QStringLiteral("202001%1T120000Z.bak").arg(i + 10);
            ASSERT_TRUE(WriteFile(folder.filePath(name), "old"));
        }
    }
    BackUp(file.Path);
    const QStringList mineLeft = mineFolder.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(mineLeft.size(), kBackupsKeptPerSave);
    // The newest two and the 18 newest of 2020 stay.
    EXPECT_EQ(mineLeft.first(), QStringLiteral("20200112T120000Z.bak"));
    EXPECT_TRUE(mineLeft.contains(QFileInfo(mine).fileName()));
    EXPECT_EQ(theirFolder.entryList(QDir::Files).size(), 21);
    EXPECT_EQ(BackupsOfSave(file.Path).size(), std::size_t(kBackupsKeptPerSave));
    EXPECT_EQ(BackupsOfSave(other.Path).size(), 21u);
}

TEST_F(BackupTest, ASaveGoesAheadWhenNoBackupCanBeMade) {
    const QByteArray original = PatternImage();
    const TempSave file(original);
    LoadImage(LoadedSave, file);
    // A regular file where the backup folder would be: no folder can be made.
    QFile blocker(Backups.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Seams().BackupFolder = Backups.filePath(QStringLiteral("blocker/backups"));

    LoadedSave.Data.ItemCounts[1] = 99;
    const auto warning = WriteSave(LoadedSave);
    ASSERT_TRUE(warning.has_value());
    EXPECT_TRUE(warning->contains(QDir::toNativeSeparators(file.Path)));
    EXPECT_TRUE(warning->contains(QDir::toNativeSeparators(Seams().BackupFolder)));
    EXPECT_EQ(ReadS16Le(file.Read(), 26821), 99);
    EXPECT_EQ(BackupNames(), QStringList{"blocker"});

    // Once a folder can be written again, the next save makes the backup.
    Seams().BackupFolder = Backups.path();
    LoadedSave.Data.ItemCounts[1] = 100;
    EXPECT_EQ(WriteSave(LoadedSave), std::nullopt);
    EXPECT_EQ(BackupNames().size(), 2);
}

namespace {

// 2026-12-20 12:00:00 UTC, and n seconds later.
QDateTime At(int n) {
    return QDateTime(QDate(2026, 12, 20), QTime(12, 0), Qt::UTC).addSecs(n);
}

// The clock of the backups while the object lives.
class SteppedClock {
public:
    SteppedClock() {
        Seams().BackupClock = [this] { return Now; };
    }
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;

    QDateTime Now = At(0);

private:
    SeamsGuard AsFound_;
};

} // namespace

// Backups are named by UTC time and a number within one second; a clock set
// back never makes the newest backup the one that goes.
TEST_F(BackupTest, NamesByUtcTimeAndAClockSetBackKeepsTheNewest) {
    const TempSave file(PatternImage());
    SteppedClock clock;
    QStringList made;
    for (int i = 0; i < kBackupsKeptPerSave; ++i) {
        clock.Now = At(i / 2); // two within each second
        made << QFileInfo(BackUp(file.Path)).fileName();
    }
    EXPECT_EQ(made[0], QStringLiteral("20261220T120000Z.bak"));
    EXPECT_EQ(made[1], QStringLiteral("20261220T120000Z-2.bak"));
    EXPECT_EQ(made[19], QStringLiteral("20261220T120009Z-2.bak"));

    clock.Now = At(-3600); // the clock goes back an hour
    const QString backup = BackUp(file.Path);
    EXPECT_EQ(QFileInfo(backup).fileName(), QStringLiteral("20261220T120009Z-3.bak"));
    QStringList expected = made.mid(1) << QFileInfo(backup).fileName();
    expected.sort();
    EXPECT_EQ(QFileInfo(backup).dir().entryList(QDir::Files, QDir::Name), expected)
        << "the oldest went, the newest stayed";
    const std::vector<SaveBackup> listed = BackupsOfSave(file.Path);
    ASSERT_EQ(listed.size(), std::size_t(kBackupsKeptPerSave));
    EXPECT_EQ(listed.front().Path, backup);
    EXPECT_EQ(listed.front().Time, At(9));
    EXPECT_EQ(QFileInfo(listed[1].Path).fileName(), QStringLiteral("20261220T120009Z-2.bak"));
    EXPECT_EQ(QFileInfo(listed.back().Path).fileName(), QStringLiteral("20261220T120000Z-2.bak"));
}

// Pruning takes only what the editor names a backup (a time, a number of 2
// or more) and only regular files: a link named like an old backup, a
// folder, a file with another name elsewhere and any other name stay.
TEST_F(BackupTest, PruningTakesOnlyTheEditorsOwnBackups) {
    const TempSave file(PatternImage());
    const TempSave elsewhere(QByteArray("a file the link points at"),
                             QStringLiteral("precious.txt"));
    const QDir folder = QFileInfo(BackUp(file.Path)).dir();
    // 25 backups of a day before: 20 of them are beyond the kept ones.
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(WriteFile(
            folder.filePath(At(i - 86400).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'.'bak'"))),
            "old"));
    }
    const QStringList strangers = {
        QStringLiteral("20200101T000000Z-+3.bak"),
        QStringLiteral("20200101T000000Z- 3.bak"),
        QStringLiteral("20200101T000000Z-03.bak"),
        QStringLiteral("20200101T000000Z-1.bak"),
        QStringLiteral("20200101T000000Z-x.bak"),
        QStringLiteral("20201301T000000Z.bak"),
        QStringLiteral("20200101T000000.bak"),
        QStringLiteral("20200101T000000Z.bak.txt"),
        QStringLiteral("notes.bak"),
    };
    for (const QString& name : strangers) {
        ASSERT_TRUE(WriteFile(folder.filePath(name), "not ours"));
    }
    const QString link = folder.filePath(QStringLiteral("20100101T000000Z.bak"));
    const QString subfolder = folder.filePath(QStringLiteral("20100101T000001Z.bak"));
    const QString hardLink = folder.filePath(QStringLiteral("20100101T000002Z.bak"));
    ASSERT_TRUE(QDir().mkpath(subfolder));
#ifndef Q_OS_WIN // Windows' QFile::link makes a shortcut, which is a file
    ASSERT_TRUE(QFile::link(elsewhere.Path, link));
    ASSERT_EQ(::link(QFile::encodeName(elsewhere.Path).constData(),
                     QFile::encodeName(hardLink).constData()),
              0);
#endif

    BackUp(file.Path);
    for (const QString& name : strangers) {
        EXPECT_TRUE(QFile::exists(folder.filePath(name))) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo(subfolder).isDir());
    EXPECT_EQ(elsewhere.Read(), QByteArray("a file the link points at"));
#ifndef Q_OS_WIN
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(hardLink));
#endif
    // Of the editor's own: the 18 newest of the day before and the two new.
    const std::vector<SaveBackup> left = BackupsOfSave(file.Path);
    EXPECT_EQ(left.size(), std::size_t(kBackupsKeptPerSave));
    for (const SaveBackup& backup : left) {
        EXPECT_NE(backup.Path, link) << "a link is no backup of the list";
    }
}

// A copy that a backup cut short left behind goes with the next backup of
// that save, however young; one that is still being written stays, and so do
// those of other saves.
TEST_F(BackupTest, LeftoverCopiesOfAnEndedRunGo) {
    const TempSave file(PatternImage());
    const TempSave neighbour(PatternImage(), QStringLiteral("Other.fts"));
    const QDir folder = QFileInfo(BackUp(file.Path)).dir();
    const QString theirs = QFileInfo(BackUp(neighbour.Path)).path();
    const struct {
        QString Path;
        bool Stays;
    } cases[] = {
        {folder.filePath(QStringLiteral("20261220T120000Z.bak.0badf00d.tmp")), false},
        {folder.filePath(QStringLiteral("20261220T120001Z-2.bak.12345678.tmp")), false},
        {theirs + QStringLiteral("/20261220T120000Z.bak.0badf00d.tmp"), true},
        {folder.filePath(QStringLiteral("notes.bak.0badf00d.tmp")), true},
    };
    for (const auto& c : cases) {
        QFile f(c.Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A backup of the same save that another editor is making right now.
    const QString other = folder.filePath(QStringLiteral("20261220T120002Z.bak"));
    SystemFile::ReplacingFile live;
    SystemError error;
    ASSERT_TRUE(live.Open(other, 0600, error));
    ASSERT_TRUE(live.WriteAt(0, "x", 1, error));

    BackUp(file.Path);
    for (const auto& c : cases) {
        EXPECT_EQ(QFile::exists(c.Path), c.Stays) << c.Path.toStdString();
    }
    EXPECT_TRUE(live.Finish(1, error));
    EXPECT_TRUE(live.RenameIntoPlace(error));
    EXPECT_EQ(ReadFile(other), QByteArray("x"));
}

#ifndef Q_OS_WIN
// A backup killed at any of its writes leaves its unfinished copy; the next
// backup of that save takes it away, and the folder then holds backups only.
TEST_F(BackupTest, ABackupKilledPartWayLeavesNoCopyOnceTheNextIsMade) {
    const TempSave file(PatternImage(200 * 1024)); // copied in several pieces
    const int writes = WritesOf([&] { BackUp(file.Path); });
    ASSERT_GE(writes, 2);
    for (int n = 0; n < writes; ++n) {
        ASSERT_TRUE(EndsAfterWrite(n, [&] { BackUp(file.Path); })) << "write " << n;
        const QStringList files = BackupNames();
        EXPECT_EQ(std::count_if(files.begin(), files.end(),
                                [](const QString& f) { return f.endsWith(QLatin1String(".tmp")); }),
                  n == 0 ? 0 : 1)
            << "write " << n;
        BackUp(file.Path);
        for (const QString& name : BackupNames()) {
            EXPECT_TRUE(name.endsWith(QLatin1String(".bak"))) << name.toStdString();
        }
    }
}
#endif

// A long save name and a long game folder's name still get backups: every
// name in the backup folder stays within what a file system takes, and two
// such saves keep apart.
TEST_F(BackupTest, ALongNameStillGetsABackup) {
    const QString longFolder = QString(240, QLatin1Char('f'));
    const QTemporaryDir parent;
    ASSERT_TRUE(QDir(parent.path()).mkdir(longFolder));
    const QString inLongFolder = parent.filePath(longFolder + QStringLiteral("/Save01.fts"));
    ASSERT_TRUE(WriteFile(inLongFolder, PatternImage()));
    const struct {
        const char* What;
        QString Name;
    } cases[] = {
        {"ASCII", QStringLiteral("Save") + QString(240, QLatin1Char('x')) + QStringLiteral(".fts")},
        {"three bytes a character",
         QStringLiteral("Save") + QString(80, QChar(0x8266)) + QStringLiteral(".fts")},
    };
    for (const auto& c : cases) {
        const TempSave one(PatternImage(), c.Name);
        const TempSave two(PatternImage(),
                           c.Name.left(c.Name.size() - 5) + QStringLiteral("y.fts"));
        if (!QFile::exists(one.Path) || !QFile::exists(two.Path)) {
            GTEST_SKIP() << "the file system takes no name this long";
        }
        const QString a = BackUp(one.Path);
        const QString b = BackUp(two.Path);
        const QString c3 = BackUp(inLongFolder);
        for (const QString& backup : {a, b, c3}) {
            for (const QString& part : QDir(Backups.path()).relativeFilePath(backup).split(u'/')) {
#ifdef Q_OS_WIN
                EXPECT_LE(part.size(), 255) << c.What << ": UTF-16 units on Windows";
#else
                EXPECT_LE(QFile::encodeName(part).size(), 255) << c.What << ": bytes on POSIX";
#endif
            }
            EXPECT_EQ(ReadFile(backup), PatternImage()) << c.What;
        }
        EXPECT_NE(QFileInfo(a).path(), QFileInfo(b).path()) << c.What;
        EXPECT_EQ(BackupsOfSave(one.Path).size(), 1u) << c.What;
    }
}

#ifndef Q_OS_WIN

// A file's permission bits, read back from the system.
static int ModeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A backup has exactly the save's permission bits, never one more (a
// read-only save gives a read-only backup, a private one a private backup);
// the folders made for the backups are the owner's only.
TEST_F(BackupTest, ABackupKeepsTheSavesPrivacy) {
    const struct {
        int Save;
        int Backup;
    } cases[] = {
        {0600, 0600}, {0400, 0400}, {0444, 0444}, {0700, 0700},
        {0640, 0640}, {0644, 0644}, {0604, 0604},
    };
    Seams().BackupFolder = Backups.filePath(QStringLiteral("data/vormel-editor/backups"));
    for (const auto& c : cases) {
        const TempSave file(PatternImage());
        ASSERT_EQ(::chmod(QFile::encodeName(file.Path).constData(), mode_t(c.Save)), 0);
        const QString backup = BackUp(file.Path);
        EXPECT_EQ(ModeOf(backup), c.Backup) << std::oct << "save " << c.Save;
    }
    for (const char* folder : {"data", "data/vormel-editor", "data/vormel-editor/backups"}) {
        EXPECT_EQ(ModeOf(Backups.filePath(QString::fromLatin1(folder))), 0700) << folder;
    }
    // A backup folder made wider since is narrowed again.
    ASSERT_EQ(::chmod(QFile::encodeName(Seams().BackupFolder).constData(), 0755), 0);
    const TempSave file(PatternImage());
    BackUp(file.Path);
    EXPECT_EQ(ModeOf(Seams().BackupFolder), 0700);
}

// A save reached through a linked folder (a Wine prefix's drive letter, a
// game folder linked elsewhere) has one list of backups however it is
// spelt, and keeps it once it is gone; the game folder's saves with backups
// are known by their names.
TEST_F(BackupTest, EverySpellingOfASaveHasOneListOfBackups) {
    const TempSave file(PatternImage());
    const QTemporaryDir links;
    const QString folderLink = links.filePath(QStringLiteral("drive_c"));
    ASSERT_TRUE(QFile::link(file.FolderPath(), folderLink));
    const QString viaLink = folderLink + QStringLiteral("/Save01.fts");
    const QString viaDots = file.FolderPath() + QStringLiteral("/../") +
                            QFileInfo(file.FolderPath()).fileName() +
                            QStringLiteral("/./Save01.fts");
    const QString first = BackUp(viaLink);
    const QString second = BackUp(file.Path);
    const QString third = BackUp(viaDots);
    ASSERT_TRUE(QFile::remove(file.Path)); // gone: its backups stay listed
    for (const QString& path : {file.Path, viaLink, viaDots}) {
        const std::vector<SaveBackup> found = BackupsOfSave(path);
        ASSERT_EQ(found.size(), 3u) << path.toStdString();
        EXPECT_EQ(found[0].Path, third);
        EXPECT_EQ(found[1].Path, second);
        EXPECT_EQ(found[2].Path, first);
    }
    for (const QString& folder : {file.FolderPath(), folderLink}) {
        EXPECT_EQ(SavesWithBackups(folder), QStringList{QStringLiteral("Save01.fts")});
    }
    EXPECT_EQ(SavesWithBackups(links.path()), QStringList());
}

// Only an absolute XDG_DATA_HOME names the data folder; a relative one would
// put the backups below the working folder, the game's.
TEST_F(BackupTest, OnlyAnAbsoluteXdgDataHomeCounts) {
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    const bool had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QString home = QDir::homePath() + QStringLiteral("/.local/share/");
    const struct {
        QByteArray Value;
        QString Begins;
    } cases[] = {
        {"/srv/data", QStringLiteral("/srv/data/")},
        {"relative/data", home},
        {"", home},
    };
    Seams().BackupFolder.clear();
    for (const auto& c : cases) {
        qputenv("XDG_DATA_HOME", c.Value);
        const QString folder = BackupFolder();
        EXPECT_TRUE(folder.startsWith(c.Begins))
            << c.Value.toStdString() << ": " << folder.toStdString();
        EXPECT_TRUE(folder.endsWith(QStringLiteral("/backups"))) << folder.toStdString();
    }
    if (had) {
        qputenv("XDG_DATA_HOME", previous);
    } else {
        qunsetenv("XDG_DATA_HOME");
    }
    Seams().BackupFolder = Backups.path();
}

#endif

#ifdef Q_OS_WIN
// Windows names one file in any letter case, and the chooser spells it in
// capitals: a backup made through one spelling is listed for every other,
// and pruned with them.
TEST_F(BackupTest, EveryLetterCaseOfASaveHasOneListOfBackups) {
    const TempSave file(PatternImage());
    const QString upper = file.FolderPath().toUpper() + QStringLiteral("/SAVE01.FTS");
    const QString mixed = file.FolderPath() + QStringLiteral("/save01.Fts");
    const QString first = BackUp(upper);
    const QString second = BackUp(file.Path);
    for (const QString& path : {upper, mixed, file.Path}) {
        const std::vector<SaveBackup> found = BackupsOfSave(path);
        ASSERT_EQ(found.size(), 2u) << path.toStdString();
        EXPECT_EQ(found[0].Path, second);
        EXPECT_EQ(found[1].Path, first);
    }
    EXPECT_EQ(QFileInfo(first).dir().dirName(), QStringLiteral("Save01.fts"))
        << "the file's own spelling names its folder";
    ASSERT_TRUE(QFile::remove(file.Path));
    EXPECT_EQ(BackupsOfSave(upper).size(), 2u) << "a gone save in another letter case";
}
#endif

namespace {

// A save at the start of a file of size bytes, the rest a hole where the
// file system has them.
void MakeLong(const TempSave& file, qint64 size) {
    ASSERT_TRUE(QFile::resize(file.Path, size));
}

#ifdef Q_OS_LINUX
// How far the process's peak memory rose above what it held before call.
qint64 PeakRise(const std::function<void()>& call) {
    const auto resident = [] {
        QFile statm(QStringLiteral("/proc/self/statm"));
        statm.open(QIODevice::ReadOnly);
        return statm.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
    };
    const auto peak = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return qint64(usage.ru_maxrss) * 1024;
    };
    const qint64 held = resident();
    const qint64 peakBefore = peak();
    call();
    const qint64 peakAfter = peak();
    return peakAfter > peakBefore ? peakAfter - held : 0;
}
#endif

} // namespace

// The save goes ahead on a file too long to back up, and says why there is
// no backup; a shorter long file is backed up without holding it in memory.
TEST_F(BackupTest, AFileLongerThanTheLimitIsSavedWithoutABackup) {
    const TempSave file(PatternImage());
    MakeLong(file, 100 * 1024 * 1024);
    LoadImage(LoadedSave, file);
    LoadedSave.Data.ItemCounts[0] = 5;
    std::optional<QString> warning;
    ASSERT_NO_THROW(warning = WriteSave(LoadedSave));
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(*warning, BackupNotMadeWarning(file.Path,
                                             ReasonLine(BackupTooLongReason(100 * 1024 * 1024,
                                                                            kLongestBackedUpFile)),
                                             BackupFolder()));
    EXPECT_EQ(QFileInfo(file.Path).size(), 100 * 1024 * 1024);
    QFile saved(file.Path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadS16Le(saved.read(27000), 26819), 5);
    EXPECT_TRUE(BackupNames().isEmpty());
}

TEST_F(BackupTest, ALongFileIsCopiedInPieces) {
    constexpr qint64 kSize = 60 * 1024 * 1024;
    const TempSave file(PatternImage());
    MakeLong(file, kSize);
    QString backup;
    const auto backUp = [&] { backup = BackUp(file.Path); };
#ifdef Q_OS_LINUX
    EXPECT_LT(PeakRise(backUp), 16 * 1024 * 1024);
#else
    backUp();
#endif
    ASSERT_EQ(QFileInfo(backup).size(), kSize);
    QFile copy(backup);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.read(SaveLayout::kMinFileSize), PatternImage());
    qint64 zeros = 0;
    while (!copy.atEnd()) {
        const QByteArray piece = copy.read(1024 * 1024);
        zeros += std::count(piece.begin(), piece.end(), '\0');
    }
    EXPECT_EQ(zeros, kSize - qint64(SaveLayout::kMinFileSize));
}

// A file that has become shorter than the layout since it was opened is
// refused: nothing is written, nothing backed up.
TEST_F(BackupTest, AFileCutShortAfterTheOpenIsRefused) {
    const TempSave file(PatternImage(27000));
    LoadImage(LoadedSave, file);
    LoadedSave.Data.ItemCounts[0] = 5;
    const QByteArray shorter = PatternImage(20000);
    Seams().FileFault = [&](FileIo::Operation op, const QString& path) {
        if (op == FileIo::Operation::Read && path == file.Path) {
            file.Write(shorter); // the game rewrites it, shorter, after the open
        }
        return false;
    };
    QString message;
    try {
        WriteSave(LoadedSave);
    } catch (const SaveFileError& error) {
        message = error.Message;
    }
    Seams().FileFault = nullptr;
    EXPECT_EQ(message, WriteFailedMessage(WriteFailure::Untouched,
                                          TooShortForSaveMessage(file.Path, 20000), kSaveWords));
    EXPECT_EQ(file.Read(), shorter);
    EXPECT_TRUE(BackupNames().isEmpty());
}

TEST_F(BackupTest, AFailedBackupLeavesNoFileAndTheSaveGoesAhead) {
    const QByteArray original = PatternImage(27000);
    const TempSave file(original);
    LoadImage(LoadedSave, file);
    RenameFleet(LoadedSave.Data, 15, QStringLiteral("改名艦隊"));
    const EditorState edited{LoadedSave};
    std::vector<Op> calls;
    {
        FaultPlan count(0, false, Files::Backups);
        ASSERT_EQ(WriteSave(LoadedSave), std::nullopt);
        calls = count.Calls;
    }
    const QByteArray saved = file.Read();
    ASSERT_EQ(calls, (std::vector<Op>{Op::Open, Op::Write, Op::Flush}));

    for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
        const std::string where = "backup call " + std::to_string(n) + " fails";
        for (const QString& name : BackupNames()) {
            QFile::remove(QDir(Backups.path()).filePath(name));
        }
        file.Write(original);
        edited.PutBack();
        std::optional<QString> warning;
        {
            FaultPlan fault(n, false, Files::Backups);
            ASSERT_NO_THROW(warning = WriteSave(LoadedSave)) << where;
        }
        ASSERT_TRUE(warning.has_value()) << where;
        EXPECT_TRUE(warning->contains(QDir::toNativeSeparators(file.Path))) << where;
        EXPECT_TRUE(warning->contains(QDir::toNativeSeparators(Backups.path()))) << where;
        EXPECT_EQ(file.Read(), saved) << where;
        EXPECT_TRUE(BackupNames().isEmpty()) << where << ": a partial backup was left";
        // The next save tries the backup again.
        EXPECT_EQ(WriteSave(LoadedSave), std::nullopt) << where;
        EXPECT_EQ(BackupNames().size(), 0) << where << ": nothing changed, nothing written";
        RenameFleet(LoadedSave.Data, 15, QStringLiteral("再改名"));
        EXPECT_EQ(WriteSave(LoadedSave), std::nullopt) << where;
        EXPECT_EQ(BackupNames().size(), 1) << where;
    }
}
