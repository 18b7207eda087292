// vormel-save backups and restore: the list of a save's backups, a dry run
// that writes nothing, a restore and its undo, and the errors.
#include "cli/BackupCommands.h"

#include "CommandCapture.h"
#include "QtPrinting.h"
#include "SaveFixture.h"
#include "SeamsGuard.h"
#include "bytes/ByteOrder.h"
#include "files/Backup.h"
#include "files/BinaryFile.h"
#include "files/Messages.h"
#include "files/RollbackRecord.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>

using namespace Fixture;
using namespace SaveLayout;

namespace {

Result RunBackups(const QStringList& saves) {
    std::vector<FileName> names;
    for (const QString& save : saves) {
        names.push_back(FileNameOf(save));
    }
    return Capture(
        [&](TextOutput& out, TextOutput& err) { return BackupCommands::Backups(names, out, err); });
}

Result RunRestore(const QString& save, const QString& backup, bool dryRun) {
    const std::optional<FileName> from =
        backup.isEmpty() ? std::nullopt : std::optional<FileName>(FileNameOf(backup));
    return Capture([&](TextOutput& out, TextOutput& err) {
        return BackupCommands::Restore(FileNameOf(save), from, dryRun, out, err);
    });
}

class BackupCommandsTest : public ::testing::Test {
protected:
    SeamsGuard SeamsAsFound;

    // A backup of the save holding bytes, made by the editor's backup at
    // the time; the save holds bytes afterwards.
    static QString BackUpAs(const TempSave& save, const QByteArray& bytes, const char* when) {
        save.Write(bytes);
        const QDateTime time = QDateTime::fromString(QString::fromLatin1(when), Qt::ISODate);
        Seams().BackupClock = [time] { return time; };
        BinaryFile file(save.Path, BinaryFile::Mode::Read);
        return BackUpSaveFile(file);
    }

    OwnBackupFolder Backups;
};

QByteArray WithAp(std::int16_t ap, int ms = 5) {
    QByteArray image = BlankImage();
    WriteS16Le(image, MsField(ms, kMsAp), ap);
    return image;
}

TEST_F(BackupCommandsTest, BackupsListsEachSavesBackupsNewestFirst) {
    const TempSave a(BlankImage(), QStringLiteral("Save01.fts"));
    const TempSave b(BlankImage(), QStringLiteral("Save02.fts"));
    const QString older = BackUpAs(a, WithAp(1), "2026-12-19T10:00:00Z");
    QByteArray longer = WithAp(2);
    WriteS16Le(longer, MsField(6, kMsAp), 3);
    longer.append(4, '\0');
    const QString newer = BackUpAs(a, longer, "2026-12-20T05:30:05Z");
    a.Write(BlankImage());

    const Result one = RunBackups({a.Path});
    EXPECT_EQ(one.Status, 0);
    EXPECT_EQ(one.Err, QString());
    EXPECT_EQ(one.Out, ShownPath(newer) + QStringLiteral("\t2026-12-20T05:30:05Z\t26833\t2\n") +
                           ShownPath(older) + QStringLiteral("\t2026-12-19T10:00:00Z\t26829\t1\n"));

    // A save without backups has no line; with several saves each line
    // names its save.
    const Result both = RunBackups({b.Path, a.Path});
    EXPECT_EQ(both.Status, 0);
    EXPECT_EQ(both.Out.count(u'\n'), 2);
    EXPECT_TRUE(both.Out.startsWith(ShownPath(a.Path) + QStringLiteral(": ") + ShownPath(newer)))
        << both.Out.toStdString();

    const QString missing = a.Dir.filePath(QStringLiteral("Save09.fts"));
    const Result gone = RunBackups({missing, a.Path});
    EXPECT_EQ(gone.Status, 2);
    EXPECT_EQ(gone.Err,
              QStringLiteral("vormel-save: %1\n")
                  .arg(FileErrorMessage(missing, FileAction::Open, SystemErrorReason(ENOENT))));
    EXPECT_EQ(gone.Out.count(u'\n'), 2);
}

TEST_F(BackupCommandsTest, RestoreDryRunWritesNothingAndRestoreCanBeUndone) {
    const TempSave save(BlankImage());
    BackUpAs(save, WithAp(9999), "2026-12-19T10:00:00Z");
    save.Write(WithAp(1200));
    const QStringList backupsBefore = Backups.Files();

    const Result dry = RunRestore(save.Path, QString(), true);
    EXPECT_EQ(dry.Status, 1);
    EXPECT_EQ(dry.Out, QStringLiteral("ms 5 Ap: 1200 -> 9999\n"));
    EXPECT_EQ(save.Read(), WithAp(1200));
    EXPECT_EQ(Backups.Files(), backupsBefore);

    Seams().BackupClock = [] {
        return QDateTime::fromString(QStringLiteral("2026-12-20T00:00:00Z"), Qt::ISODate);
    };
    const Result restored = RunRestore(save.Path, QString(), false);
    EXPECT_EQ(restored.Status, 0);
    EXPECT_EQ(restored.Err, QString());
    EXPECT_EQ(save.Read(), WithAp(9999));
    const std::vector<SaveBackup> backups = BackupsOfSave(save.Path);
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(ReadFile(backups.front().Path), WithAp(1200)); // the file as it was
    EXPECT_TRUE(restored.Out.startsWith(QStringLiteral("ms 5 Ap: 1200 -> 9999\nrestored ")))
        << restored.Out.toStdString();
    EXPECT_TRUE(restored.Out.endsWith(
        QStringLiteral("the file as it was: %1\n").arg(ShownPath(backups.front().Path))));

    // The backup it names undoes the restore (and the folder found in the
    // place of the save's rollback record is set aside and named on
    // stderr); the same again writes nothing.
    const QString record = RecordPath(save.Path);
    ASSERT_TRUE(QFile::remove(record) && QDir().mkpath(record)); // the restore's record file
    const Result undone = RunRestore(save.Path, backups.front().Path, false);
    EXPECT_EQ(undone.Status, 0);
    EXPECT_EQ(save.Read(), WithAp(1200));
    const QStringList aside = QDir(RecordFolder())
                                  .entryList({QFileInfo(record).fileName() + QStringLiteral("-*")},
                                             QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(undone.Err,
              QStringLiteral("vormel-save: ") +
                  RecordPlaceSetAsideNotice(RecordFolder() + QLatin1Char('/') + aside[0]) +
                  QLatin1Char('\n'));
    QDir(RecordFolder() + QLatin1Char('/') + aside[0]).removeRecursively();
    const Result again = RunRestore(save.Path, backups.front().Path, false);
    EXPECT_EQ(again.Status, 0);
    EXPECT_TRUE(again.Out.endsWith(QStringLiteral("; nothing written\n")))
        << again.Out.toStdString();
    EXPECT_EQ(BackupsOfSave(save.Path).size(), 3u);
}

TEST_F(BackupCommandsTest, RestoreWithoutABackupOrFromAFileThatIsNoSaveFails) {
    const TempSave save(WithAp(5));
    const Result none = RunRestore(save.Path, QString(), false);
    EXPECT_EQ(none.Status, 2);
    EXPECT_EQ(none.Err, QStringLiteral("vormel-save: %1 has no backups in %2\n")
                            .arg(FileNameOf(save.Path).Shown, ShownPath(Backups.path())));

    const TempSave small(QByteArray(100, '\0'), QStringLiteral("small.bak"));
    const Result refused = RunRestore(save.Path, small.Path, false);
    EXPECT_EQ(refused.Status, 2);
    EXPECT_EQ(refused.Err,
              QStringLiteral("vormel-save: %1\n").arg(TooShortForSaveMessage(small.Path, 100)));
    EXPECT_EQ(save.Read(), WithAp(5));
}

} // namespace
