// The restore dialog: its list of a save's backups (times, sizes, what a
// restore changes), a restore and its undo, the answers that change
// nothing, and a restore cut off at every write.
#include "screens/RestoreDialog.h"

#include "ChildProcess.h"
#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "SeamsGuard.h"
#include "bytes/ByteOrder.h"
#include "files/Backup.h"
#include "files/BinaryFile.h"
#include "files/Messages.h"
#include "files/RollbackRecord.h"
#include "save/OpenSave.h"
#include "screens/ChangedFileQuestion.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenSeams.h"
#include "screens/ScreenTexts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace Fixture;
using namespace SaveLayout;

namespace {

// A save with the names the lines show, MS 5 at AP 1200 and fleet 3 (the
// record of platoon 63) named 「青の艦隊」.
QByteArray BaseImage() {
    QByteArray image = BlankImage();
    WriteU8(image, kScenarioCode, 1);
    for (int i = 0; i < kPlatoonCount; ++i) {
        PutName(image, PlatoonField(i, kPlatoonName), QStringLiteral("小隊%1").arg(i));
    }
    for (int k = 0; k < kFleetCount; ++k) {
        PutName(image, FleetField(k, kFleetName), QStringLiteral("艦隊%1").arg(k));
    }
    PutName(image, FleetField(3, kFleetName), QStringLiteral("青の艦隊"));
    WriteS16Le(image, MsField(5, kMsAp), 1200);
    return image;
}

QDateTime Utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

class RestoreDialogTest : public ::testing::Test {
protected:
    SeamsGuard SeamsAsFound;
    SeamGuard<ScreenTestSeams> ScreenSeamsAsFound{ScreenSeams()};

    void SetUp() override {
        ScreenTest::Reset();
        // Local time is Japan's, nine hours ahead of UTC, in every test.
        qputenv("TZ", "JST-9");
        ::tzset();
    }
    void TearDown() override {
        qunsetenv("TZ");
        ::tzset();
    }

    // A backup of the save holding bytes, made by the editor's own backup at
    // the given time; the save holds bytes afterwards.
    void BackUpAs(const QByteArray& bytes, const char* when) {
        Save.Write(bytes);
        const QDateTime time = Utc(when);
        Seams().BackupClock = [time] { return time; };
        BinaryFile file(Save.Path, BinaryFile::Mode::Read);
        BackUpSaveFile(file);
        Seams().BackupClock = nullptr;
    }

    // Each row of the list of backups as "time | size | difference".
    static QStringList Rows(RestoreDialog& dialog) {
        auto* list = ScreenTest::Get<QTreeWidget>(&dialog, "List1");
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            rows << item->text(0) + QStringLiteral(" | ") + item->text(1) + QStringLiteral(" | ") +
                        item->text(2);
        }
        return rows;
    }

    // The lines of what restoring the backup of the row changes.
    static QStringList LinesOf(RestoreDialog& dialog, int row) {
        auto* list = ScreenTest::Get<QTreeWidget>(&dialog, "List1");
        list->setCurrentItem(list->topLevelItem(row));
        auto* lines = ScreenTest::Get<QListWidget>(&dialog, "List2");
        QStringList texts;
        for (int i = 0; i < lines->count(); ++i) {
            texts << lines->item(i)->text();
        }
        return texts;
    }

    static QPushButton* RestoreButton(RestoreDialog& dialog) {
        return ScreenTest::Get<QPushButton>(&dialog, "Command1");
    }

    OwnBackupFolder Backups;
    TempSave Save{BaseImage()};
};

TEST_F(RestoreDialogTest, ListsTheBackupsNewestFirstWithWhatARestoreChanges) {
    // Oldest first: one equal to the save now, one with a name and an AP
    // changed, one longer with a stray byte, and one of twelve changes in
    // the same second.
    BackUpAs(BaseImage(), "2026-12-01T00:00:00Z");
    QByteArray renamed = BaseImage();
    WriteS16Le(renamed, MsField(5, kMsAp), 9999);
    PutName(renamed, FleetField(3, kFleetName), QStringLiteral("赤の艦隊"));
    WriteU8(renamed, kScenarioCode, 2);
    WriteU8(renamed, BattleshipField(1, kBattleshipShipType), 1);
    BackUpAs(renamed, "2026-12-18T23:59:59Z");
    QByteArray longer = BaseImage();
    WriteS16Le(longer, ItemCountField(0), 7);
    WriteU8(longer, 5, 0x40);
    longer.append(10, '\0');
    BackUpAs(longer, "2026-12-20T05:30:05Z");
    QByteArray many = BaseImage();
    for (int i = 0; i < 12; ++i) {
        WriteS16Le(many, MsField(100 + i, kMsExp), static_cast<std::int16_t>(i + 1));
    }
    BackUpAs(many, "2026-12-20T05:30:05Z");
    Save.Write(BaseImage());

    RestoreDialog dialog(Save.Path);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("RestoreDialog"));
    EXPECT_EQ(ScreenTest::Get<QLabel>(&dialog, "Label1")->text(),
              QStringLiteral("「Save01.fts」のバックアップ（新しい順）："));
    EXPECT_EQ(Rows(dialog), (QStringList{
                                QStringLiteral("2026/12/20 14:30:05 (2) | 26829 バイト | 12 項目"),
                                QStringLiteral("2026/12/20 14:30:05 (1) | 26839 バイト | 3 項目"),
                                QStringLiteral("2026/12/19 08:59:59 | 26829 バイト | 5 項目"),
                                QStringLiteral("2026/12/01 09:00:00 | 26829 バイト | 今と同じ"),
                            }));

    QStringList first;
    for (int i = 0; i < 10; ++i) {
        first << QStringLiteral("MS %1 の EXP：0 → %2").arg(100 + i).arg(i + 1);
    }
    first << QStringLiteral("ほか 2 項目");
    EXPECT_EQ(LinesOf(dialog, 0), first);
    EXPECT_TRUE(RestoreButton(dialog)->isEnabled());
    EXPECT_EQ(LinesOf(dialog, 1), (QStringList{
                                      QStringLiteral("追加装甲の数：0 → 7"),
                                      QStringLiteral("項目の外のバイト 5 が違います"),
                                      QStringLiteral("ファイルの長さ：26829 → 26839 バイト"),
                                  }));
    EXPECT_EQ(LinesOf(dialog, 2),
              (QStringList{
                  QStringLiteral("シナリオ：辺境基地奇襲 → 第一次補給線防衛"),
                  QStringLiteral("MS 5 の AP：1200 → 9999"),
                  QStringLiteral("戦艦 1 の艦種：ラドニア級戦艦 → グレヴァン級戦艦"),
                  // Fleet 3's record is platoon 63's.
                  QStringLiteral("小隊 63 の名前：「青の艦隊」→「赤の艦隊」"),
                  QStringLiteral("艦隊 3 の名前：「青の艦隊」→「赤の艦隊」"),
              }));
    EXPECT_EQ(LinesOf(dialog, 3),
              QStringList{QStringLiteral("今のファイルはこのバックアップと同じです。")});
    EXPECT_FALSE(RestoreButton(dialog)->isEnabled());
    EXPECT_EQ(Save.Read(), BaseImage());
}

// A backup too short for the fields is not counted in fields: its row says
// it cannot be compared, as its lines do.
TEST_F(RestoreDialogTest, ABackupTooShortToCompareSaysSoInsteadOfACount) {
    BackUpAs(BaseImage().left(100), "2026-12-19T10:00:00Z");
    Save.Write(BaseImage());

    RestoreDialog dialog(Save.Path);
    EXPECT_EQ(Rows(dialog),
              QStringList{QStringLiteral("2026/12/19 19:00:00 | 100 バイト | 比べられません")});
    EXPECT_EQ(
        LinesOf(dialog, 0),
        (QStringList{QStringLiteral("このバックアップはセーブファイルではないため、戻せません。"),
                     QStringLiteral("項目は比べられません（バックアップが短すぎます）"),
                     QStringLiteral("ファイルの長さ：26829 → 100 バイト")}));
    EXPECT_FALSE(RestoreButton(dialog)->isEnabled());
}

TEST_F(RestoreDialogTest, WithoutBackupsSaysSoAndWhereTheyAreKept) {
    RestoreDialog dialog(Save.Path);
    EXPECT_EQ(Rows(dialog), QStringList());
    EXPECT_EQ(LinesOf(dialog, 0),
              (QStringList{QStringLiteral("このセーブファイルのバックアップはありません。"),
                           QStringLiteral("バックアップの保存先：") + ShownPath(Backups.path())}));
    EXPECT_FALSE(RestoreButton(dialog)->isEnabled());
}

TEST_F(RestoreDialogTest, RestoreWritesTheBackupAndCanItselfBeUndone) {
    QByteArray older = BaseImage();
    WriteS16Le(older, MsField(5, kMsAp), 9999);
    BackUpAs(older, "2026-12-19T10:00:00Z");
    const QByteArray now = BaseImage();
    Save.Write(now);

    QStringList questions;
    QStringList answers;
    ScreenSeams().Question = [&](const QString& question, const QStringList& offered) {
        questions << question;
        answers = offered;
        return 0; // 「戻す」
    };
    {
        RestoreDialog dialog(Save.Path);
        ASSERT_EQ(Rows(dialog).size(), 1);
        RestoreButton(dialog)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Save.Read(), older);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.front(),
              Screens::RestoreQuestion(Save.Path, QStringLiteral("2026/12/19 19:00:00")));
    EXPECT_EQ(answers, (QStringList{QStringLiteral("戻す"), QStringLiteral("やめる")}));
    const std::vector<SaveBackup> backups = BackupsOfSave(Save.Path);
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(ReadFile(backups.front().Path), now);
    EXPECT_EQ(ScreenTest::Messages,
              QStringList{Screens::RestoredMessage(Save.Path, QStringLiteral("2026/12/19 19:00:00"),
                                                   backups.front().Path)});

    // The file as it was before the restore is now the newest backup, and
    // putting it back undoes the restore.
    {
        RestoreDialog dialog(Save.Path);
        ASSERT_EQ(Rows(dialog).size(), 2);
        EXPECT_EQ(LinesOf(dialog, 0), QStringList{QStringLiteral("MS 5 の AP：9999 → 1200")});
        RestoreButton(dialog)->click();
    }
    EXPECT_EQ(Save.Read(), now);
    EXPECT_EQ(BackupsOfSave(Save.Path).size(), 3u);
}

TEST_F(RestoreDialogTest, TheDoneMessageSaysWhatWasSetAsideInThePlaceOfTheRecord) {
    QByteArray older = BaseImage();
    WriteS16Le(older, MsField(5, kMsAp), 9999);
    BackUpAs(older, "2026-12-19T10:00:00Z");
    Save.Write(BaseImage());
    const QString record = RecordPath(Save.Path);
    QFile::remove(record);              // of an earlier file that had the same number
    ASSERT_TRUE(QDir().mkpath(record)); // a folder in the record file's place
    ScreenSeams().Question = [](const QString&, const QStringList&) { return 0; }; // 「戻す」
    {
        RestoreDialog dialog(Save.Path);
        RestoreButton(dialog)->click();
    }
    EXPECT_EQ(Save.Read(), older);
    const QStringList aside = QDir(RecordFolder())
                                  .entryList({QFileInfo(record).fileName() + QStringLiteral("-*")},
                                             QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ScreenTest::Messages,
              QStringList{Screens::RestoredMessage(Save.Path, QStringLiteral("2026/12/19 19:00:00"),
                                                   BackupsOfSave(Save.Path).front().Path) +
                          QStringLiteral("\n\n") +
                          RecordPlaceSetAsideNotice(RecordFolder() + QLatin1Char('/') + aside[0])});
    QDir(RecordFolder() + QLatin1Char('/') + aside[0]).removeRecursively();
}

// A save cut short, and one that is gone, come back from the dialog byte for
// byte; the gone one is made anew.
TEST_F(RestoreDialogTest, RescuesASaveCutShortAndOneThatIsGone) {
    QByteArray older = BaseImage();
    WriteS16Le(older, MsField(5, kMsAp), 9999);
    BackUpAs(older, "2026-12-19T10:00:00Z");
    ScreenSeams().Question = [](const QString&, const QStringList&) { return 0; }; // 「戻す」

    Save.Write(older.left(1000));
    {
        RestoreDialog dialog(Save.Path);
        ASSERT_EQ(Rows(dialog).size(), 1);
        ASSERT_TRUE(RestoreButton(dialog)->isEnabled());
        RestoreButton(dialog)->click();
    }
    EXPECT_EQ(Save.Read(), older);

    ASSERT_TRUE(QFile::remove(Save.Path));
    ScreenTest::Messages.clear();
    {
        RestoreDialog dialog(Save.Path);
        const QStringList rows = Rows(dialog);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_TRUE(rows[0].endsWith(QStringLiteral("| ファイルなし"))) << rows[0].toStdString();
        EXPECT_EQ(LinesOf(dialog, 1), QStringList{Screens::kGoneSaveLine.toString()});
        ASSERT_TRUE(RestoreButton(dialog)->isEnabled());
        RestoreButton(dialog)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Save.Read(), older);
    EXPECT_EQ(ScreenTest::Messages, QStringList{Screens::MadeAnewMessage(
                                        Save.Path, QStringLiteral("2026/12/19 19:00:00"))});
}

TEST_F(RestoreDialogTest, CancelAndStopChangeNothing) {
    QByteArray older = BaseImage();
    WriteS16Le(older, MsField(5, kMsAp), 9999);
    BackUpAs(older, "2026-12-19T10:00:00Z");
    Save.Write(BaseImage());
    const QStringList backupsBefore = Backups.Files();

    ScreenSeams().Question = [](const QString&, const QStringList&) { return 1; }; // 「やめる」
    {
        RestoreDialog dialog(Save.Path);
        RestoreButton(dialog)->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    for (const char* way : {"Command2", "Escape"}) {
        SCOPED_TRACE(way);
        RestoreDialog dialog(Save.Path);
        dialog.show();
        if (QByteArray(way) == "Escape") {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            ScreenTest::Click(&dialog, way);
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(Save.Read(), BaseImage());
    EXPECT_EQ(Backups.Files(), backupsBefore);
    EXPECT_EQ(ScreenTest::Messages, QStringList());
}

// Backups the restore tests put back over the save: of the save's length
// with stretches far apart (several writes), longer, and shorter.
struct LengthCase {
    const char* What;
    QByteArray Now;    // the save before the restore
    QByteArray Backup; // the backup put back
};

std::vector<LengthCase> LengthCases() {
    QByteArray apart = BaseImage();
    for (int i = 0; i < kMsCount; i += 7) {
        WriteS16Le(apart, MsField(i, kMsExp), 77);
    }
    WriteU8(apart, kRegionBOffset + 9, 0x55);
    QByteArray longer = apart;
    longer.append(PatternImage(100));
    QByteArray grown = BaseImage();
    grown.append(PatternImage(300));
    return {{"the same length", BaseImage(), apart},
            {"a longer backup", BaseImage(), longer},
            {"a shorter backup", grown, apart}};
}

// A backup of another length gives the save its length as well, and the
// restore of the backup of the file as it was gives the old length back.
TEST_F(RestoreDialogTest, ABackupOfAnotherLengthPutsTheLengthBackToo) {
    for (const LengthCase& c : LengthCases()) {
        SCOPED_TRACE(c.What);
        for (const SaveBackup& b : BackupsOfSave(Save.Path)) {
            QFile::remove(b.Path);
        }
        BackUpAs(c.Backup, "2026-12-19T10:00:00Z");
        Save.Write(c.Now);
        for (const QByteArray& expected : {c.Backup, c.Now}) {
            RestoreDialog dialog(Save.Path);
            RestoreButton(dialog)->click();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(Save.Read(), expected);
        }
        EXPECT_EQ(PendingRollbackRecord(Save.Path), std::nullopt);
    }
}

#ifndef Q_OS_WIN
// Killed at every write of a restore (the backup of the file as it was, the
// rollback record, the save), the save is the file as it was or the
// backup, whole and of its own length, once it is next loaded, the record
// is gone, and a restore that was put back is told as one.
TEST_F(RestoreDialogTest, ARestoreCutOffAtAnyWriteIsWholeAtTheNextLoad) {
    const auto restore = [this] {
        RestoreDialog dialog(Save.Path);
        RestoreButton(dialog)->click();
    };
    for (const LengthCase& c : LengthCases()) {
        SCOPED_TRACE(c.What);
        for (const SaveBackup& b : BackupsOfSave(Save.Path)) {
            QFile::remove(b.Path);
        }
        BackUpAs(c.Backup, "2026-12-19T10:00:00Z");
        const QString backup = BackupsOfSave(Save.Path).front().Path;
        const auto reset = [&] {
            Save.Write(c.Now);
            for (const SaveBackup& b : BackupsOfSave(Save.Path)) {
                if (b.Path != backup) {
                    QFile::remove(b.Path);
                }
            }
        };
        reset();
        WritesOf(restore); // the save's first record also makes the record file
        reset();
        const int writes = WritesOf(restore) - 1; // the last one clears the record
        ASSERT_GE(writes, 3);
        for (int n = 0; n < writes; ++n) {
            SCOPED_TRACE(n);
            reset();
            ASSERT_TRUE(EndsAfterWrite(n, restore));
            const QByteArray cutOff = Save.Read();
            LoadImage(LoadedSave, Save);
            const QByteArray after = Save.Read();
            EXPECT_TRUE(after == c.Now || after == c.Backup);
            // A restore torn part-way is put back, and the load names it.
            EXPECT_EQ(LoadedSave.Known.LoadNotice, cutOff != c.Now && cutOff != c.Backup
                                                       ? RolledBackNotice(RecordedWrite::Restore)
                                                       : QString());
            EXPECT_EQ(PendingRollbackRecord(Save.Path), std::nullopt);
        }
    }
}
#endif

} // namespace
