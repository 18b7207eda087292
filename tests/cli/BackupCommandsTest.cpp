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
#include "save/SaveMessages.h"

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

// Runs the backups command in this process and returns its status with what it wrote to out and
// err, so a test can compare all three.
Result RunBackups(const QStringList& saves) {
    std::vector<FileName> names;
    for (const QString& save : saves) {
        names.push_back(FileNameOf(save));
    }
    return Capture(
        [&](TextOutput& out, TextOutput& err) { return BackupCommands::Backups(names, out, err); });
}

// An empty backup stands for a command line that names none: Restore then gets nullopt and has to
// pick the backup itself.
Result RunRestore(const QString& save, const QString& backup, bool dryRun) {
    const std::optional<FileName> from =
        backup.isEmpty() ? std::nullopt : std::optional<FileName>(FileNameOf(backup));
    return Capture([&](TextOutput& out, TextOutput& err) {
        return BackupCommands::Restore(FileNameOf(save), from, dryRun, out, err);
    });
}

// Tests build their history with BackUpAs and then run the commands over it. The clock it sets in
// Seams() stays set after the call, so a later restore in the same test stamps its own backup with
// that time unless the test sets another.
class BackupCommandsTest : public ::testing::Test {
protected:
    // Declared before Backups, so it is constructed first and destroyed last, after the backup
    // folder.
    SeamsGuard SeamsAsFound;

    // A backup of the save holding bytes, made by the editor's backup at
    // the time; the save holds bytes afterwards.
    static QString BackUpAs(const TempSave& save, const QByteArray& bytes, const char* when) {
        save.Write(bytes);
        const QDateTime time = QDateTime::fromString(QString::fromLatin1(when), Qt::ISODate);
        // The time is captured by value because the clock is still called after this function has
        // returned.
        Seams().BackupClock = [time] { return time; };
        BinaryFile file(save.Path, BinaryFile::Mode::Read);
        return BackUpSaveFile(file);
    }

    OwnBackupFolder Backups;
};

// A blank save with one field set. Two such images with different ap differ in that field alone,
// so going from WithAp(1200) to WithAp(9999) is reported as a single line.
QByteArray WithAp(std::int16_t ap, int ms = 5) {
    QByteArray image = BlankImage();
    WriteS16Le(image, MsField(ms, kMsAp), ap);
    return image;
}

TEST_F(BackupCommandsTest, BackupsListsEachSavesBackupsNewestFirst) {
    const TempSave a(BlankImage(), QStringLiteral("Save01.fts"));
    const TempSave b(BlankImage(), QStringLiteral("Save02.fts"));
    // The older backup is made first and the newer one a day later, so a list in the order of
    // making would fail the newest-first check.
    const QString older = BackUpAs(a, WithAp(1), "2026-12-19T10:00:00Z");
    QByteArray longer = WithAp(2);
    // A second changed field and four bytes past the end tell the last two columns apart: the size
    // grows from 26829 to 26833, while the count of differing fields is 2, as the added bytes
    // belong to no field.
    WriteS16Le(longer, MsField(6, kMsAp), 3);
    longer.append(4, '\0');
    const QString newer = BackUpAs(a, longer, "2026-12-20T05:30:05Z");
    // BackUpAs left the save equal to the newer backup. Blank again, it differs from the older one
    // in ms 5 only and from the newer one in ms 5 and ms 6.
    a.Write(BlankImage());

    const Result one = RunBackups({a.Path});
    EXPECT_EQ(one.Status, 0);
    EXPECT_EQ(one.Err, QString());
    EXPECT_EQ(one.Out, ShownPath(newer) + QStringLiteral("\t2026-12-20T05:30:05Z\t26833\t2\n") +
                           ShownPath(older) + QStringLiteral("\t2026-12-19T10:00:00Z\t26829\t1\n"));

    // A save without backups has no line; with several saves each line
    // names its save.
    const Result both = RunBackups({b.Path, a.Path});
    // Both lines come from a, since b has no backups; naming b first shows that it neither fails
    // the command nor leaves an empty line.
    EXPECT_EQ(both.Status, 0);
    EXPECT_EQ(both.Out.count(u'\n'), 2);
    EXPECT_TRUE(both.Out.startsWith(ShownPath(a.Path) + QStringLiteral(": ") + ShownPath(newer)))
        << both.Out.toStdString();

    // A save that is gone still lists its backups, without a comparison; one
    // that cannot be read is named.
    ASSERT_TRUE(QFile::remove(a.Path));
    // With no save to compare with, the last column is a dash instead of a count, and the status
    // stays 0.
    const Result gone = RunBackups({a.Path});
    EXPECT_EQ(gone.Status, 0);
    EXPECT_EQ(gone.Out, ShownPath(newer) + QStringLiteral("\t2026-12-20T05:30:05Z\t26833\t-\n") +
                            ShownPath(older) +
                            QStringLiteral("\t2026-12-19T10:00:00Z\t26829\t-\n"));
    const QString folder = b.Dir.filePath(QStringLiteral("Save09.fts"));
    // A folder under a save's name exists but cannot be read as a file, which is an error, unlike
    // a save that is gone.
    ASSERT_TRUE(QDir().mkpath(folder));
    const Result unreadable = RunBackups({folder});
    EXPECT_EQ(unreadable.Status, 2);
    EXPECT_EQ(unreadable.Err,
              QStringLiteral("vormel-save: %1\n").arg(NotRegularFileMessage(folder)));
}

TEST_F(BackupCommandsTest, RestoreDryRunWritesNothingAndRestoreCanBeUndone) {
    const TempSave save(BlankImage());
    BackUpAs(save, WithAp(9999), "2026-12-19T10:00:00Z");
    save.Write(WithAp(1200));
    const QStringList backupsBefore = Backups.Files();

    const Result dry = RunRestore(save.Path, QString(), true);
    // Status 1 from a dry run means that a restore would change something; a restore that was
    // carried out gives 0, and an error 2.
    EXPECT_EQ(dry.Status, 1);
    EXPECT_EQ(dry.Out, QStringLiteral("ms 5 Ap: 1200 -> 9999\n"));
    EXPECT_EQ(save.Read(), WithAp(1200));
    // A restore first backs up the file it replaces, so an unchanged list shows that the dry run
    // skipped that step too.
    EXPECT_EQ(Backups.Files(), backupsBefore);

    // Moved past the first backup's time, so that the backup the restore makes of the replaced
    // file sorts first and is found at backups.front().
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
    // Removing fails if no file is there, so this also shows that the first restore left a record.
    // The folder then stands where the next restore wants to write its own.
    ASSERT_TRUE(QFile::remove(record) && QDir().mkpath(record)); // the restore's record file
    // The backups vector was read before this restore, so front() is still the file holding 1200,
    // whatever backups are added from here on.
    const Result undone = RunRestore(save.Path, backups.front().Path, false);
    EXPECT_EQ(undone.Status, 0);
    EXPECT_EQ(save.Read(), WithAp(1200));
    // The folder set aside keeps the record's file name with a dash and more after it; the notice
    // on stderr has to give that very path.
    const QStringList aside = QDir(RecordFolder())
                                  .entryList({QFileInfo(record).fileName() + QStringLiteral("-*")},
                                             QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(undone.Err,
              Said(RecordPlaceSetAsideNotice(RecordFolder() + QLatin1Char('/') + aside[0])));
    QDir(RecordFolder() + QLatin1Char('/') + aside[0]).removeRecursively();
    // The save already holds 1200, the backup's bytes, so this restore succeeds without a write.
    const Result again = RunRestore(save.Path, backups.front().Path, false);
    EXPECT_EQ(again.Status, 0);
    EXPECT_TRUE(again.Out.endsWith(QStringLiteral("; nothing written\n")))
        << again.Out.toStdString();
    // One backup from BackUpAs, one from the restore and one from its undo; the last call, which
    // wrote nothing, added none.
    EXPECT_EQ(BackupsOfSave(save.Path).size(), 3u);
}

TEST_F(BackupCommandsTest, RestoreWithoutABackupOrFromAFileThatIsNoSaveFails) {
    const TempSave save(WithAp(5));
    // Nothing has been backed up in this test, so there is no newest backup to fall back on.
    const Result none = RunRestore(save.Path, QString(), false);
    EXPECT_EQ(none.Status, 2);
    EXPECT_EQ(none.Err, Said(QStringLiteral("「%1」のバックアップは %2 にありません")
                                 .arg(FileNameOf(save.Path).Shown, ShownPath(Backups.path()))));

    // TempSave serves here only to put a 100-byte file on disk, far below the 26829 bytes of a
    // blank save; its size is part of the refusal's reason.
    const TempSave small(QByteArray(100, '\0'), QStringLiteral("small.bak"));
    const Result refused = RunRestore(save.Path, small.Path, false);
    EXPECT_EQ(refused.Status, 2);
    EXPECT_EQ(refused.Err,
              Said(RestoreRefusedMessage(save.Path, NotASaveBackupReason(small.Path, 100))));
    EXPECT_EQ(save.Read(), WithAp(5));
}

// restore PATH rescues a save cut short and one that is gone, byte for
// byte; a dry run says what it would do and writes nothing.
TEST_F(BackupCommandsTest, RestoreRescuesASaveCutShortOrGone) {
    const TempSave save(BlankImage());
    BackUpAs(save, WithAp(777), "2026-12-19T10:00:00Z");
    const QString shown = FileNameOf(save.Path).Shown;
    const QString backup = ShownPath(BackupsOfSave(save.Path).front().Path);

    // The first 1000 bytes of a good save. The fields cannot be compared at that length, so the
    // dry run prints a sentence in place of field lines.
    save.Write(WithAp(777).left(1000));
    const Result dryShort = RunRestore(save.Path, QString(), true);
    EXPECT_EQ(dryShort.Status, 1);
    EXPECT_EQ(dryShort.Out,
              QStringLiteral("%1 is 1000 bytes, too short for a save: the restore puts "
                             "back the whole of %2\n")
                  .arg(shown, backup));
    const Result cut = RunRestore(save.Path, QString(), false);
    EXPECT_EQ(cut.Status, 0) << cut.Err.toStdString();
    EXPECT_EQ(save.Read(), WithAp(777));
    // Even the damaged file is backed up before it is replaced.
    EXPECT_TRUE(cut.Out.contains(QStringLiteral("the file as it was: "))) << cut.Out.toStdString();

    ASSERT_TRUE(QFile::remove(save.Path));
    // The backups now include the 1000-byte file as well, so the whole one is named instead of
    // leaving the choice to the command.
    const Result dryGone = RunRestore(save.Path, backup, true);
    EXPECT_EQ(dryGone.Status, 1);
    EXPECT_EQ(
        dryGone.Out,
        QStringLiteral("%1 is not there: the restore makes it anew from %2\n").arg(shown, backup));
    // The dry run must not have created the missing save.
    EXPECT_FALSE(QFile::exists(save.Path));
    const Result gone = RunRestore(save.Path, backup, false);
    EXPECT_EQ(gone.Status, 0) << gone.Err.toStdString();
    EXPECT_EQ(gone.Err, QString());
    // There was no file to keep this time, so the output ends with the line about the new save and
    // not with the place of an undo backup.
    EXPECT_TRUE(gone.Out.endsWith(QStringLiteral("made %1 from %2\n").arg(shown, backup)))
        << gone.Out.toStdString();
    EXPECT_EQ(save.Read(), WithAp(777));
}

#ifndef Q_OS_WIN
// A save named in bytes that are not UTF-8 lists and restores its own
// backups, and a file spelt with U+FFFD in their place beside it is never
// written.
TEST_F(BackupCommandsTest, ASaveNamedInAnotherEncodingIsTheFileRestored) {
    // The look-alike's name holds U+FFFD where the real save's name holds the byte FF. Code that
    // took the path through ordinary text could end up at this file instead.
    const TempSave lookalike(WithAp(1), QStringLiteral("Save\uFFFD.fts"));
    const QByteArray raw = QFile::encodeName(lookalike.FolderPath()) + "/Save\xff.fts";
    const QString path = ArgumentText(raw);
    const auto writeRaw = [&](const QByteArray& bytes) {
        BinaryFile(lookalike.Path, BinaryFile::Mode::Read); // the look-alike is there
        WriteWholeFile(path, bytes);
    };
    // The save holds 2 when it is backed up and 3 afterwards, while the look-alike keeps 1, so the
    // final contents tell which file was written and from what.
    writeRaw(WithAp(2));
    {
        // The inner scope closes the file before writeRaw replaces its contents.
        BinaryFile file(path, BinaryFile::Mode::Read);
        BackUpSaveFile(file);
    }
    writeRaw(WithAp(3));
    const Result listed = RunBackups({path});
    EXPECT_EQ(listed.Status, 0);
    EXPECT_EQ(listed.Out.count(u'\n'), 1) << listed.Out.toStdString();
    // The backup just made must not be listed for the look-alike, although the two names look the
    // same when shown.
    EXPECT_EQ(RunBackups({lookalike.Path}).Out, QString());

    const Result restored = RunRestore(path, QString(), false);
    EXPECT_EQ(restored.Status, 0) << restored.Err.toStdString();
    // Read through the same path that was restored, since lookalike.Read() returns the other file.
    BinaryFile file(path, BinaryFile::Mode::Read);
    EXPECT_EQ(file.Read(0, file.Size()), WithAp(2));
    EXPECT_EQ(lookalike.Read(), WithAp(1));
}
#endif

} // namespace
