// The restore of a backup: it writes only the runs of bytes in which the
// backup differs from the save (and the length), and its rollback record holds
// only those; and as a rescue, a save cut short or damaged is put back whole,
// a save that is gone is made anew, and a restore that makes a save anew, cut
// off at any write, leaves no save or the whole backup.
#include "save/BackupRestore.h"
#include "ChildProcess.h"
#include "SaveFixture.h"
#include "SeamsGuard.h"
#include "files/Backup.h"
#include "files/BinaryFile.h"
#include "files/RollbackRecord.h"
#include "files/SaveError.h"
#include "save/SaveMessages.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Fixture;

namespace {

struct Written {
    qint64 Offset;
    qsizetype Size;
    bool operator==(const Written&) const = default;
};

void PrintTo(const Written& w, std::ostream* os) {
    *os << "{" << w.Offset << ", " << w.Size << "}";
}

} // namespace

TEST(BackupRestoreTest, ARestoreWritesAndRecordsOnlyTheBytesThatDiffer) {
    const SeamsGuard seamsAsFound;
    const OwnBackupFolder backups;
    constexpr qsizetype kSize = 3 * 1024 * 1024;
    constexpr qint64 kGameByte = 1024 * 1024; // the game writes here during the restore
    struct Case {
        const char* What;
        qsizetype BackupSize;
        std::vector<qint64> Differing; // the backup's bytes that differ
        std::vector<Written> Recorded;
    };
    const Case cases[] = {
        {"two bytes far apart", kSize, {100, 2 * 1024 * 1024}, {{100, 1}, {2 * 1024 * 1024, 1}}},
        {"two neighbouring runs", kSize, {100, 101, 103}, {{100, 2}, {103, 1}}},
        {"a longer backup", kSize + 10, {}, {{kSize, 10}}},
    };
    for (const Case& c : cases) {
        const QByteArray original = PatternImage(kSize);
        const TempSave save(original);
        QByteArray backup = original.left(c.BackupSize);
        backup.resize(c.BackupSize, '\x5A');
        for (const qint64 at : c.Differing) {
            backup[at] = static_cast<char>(~backup[at]);
        }
        const TempSave source(backup, QStringLiteral("Save01.fts.bak"));

        std::vector<Written> recorded;
        int writes = 0;
        Seams().FileFault = [&](FileIo::Operation op, const QString& path) {
            if (op == FileIo::Operation::Write && path == save.Path && writes++ == 0) {
                // The record is on the disk now, and nothing written yet.
                const std::optional<RecordContents> record =
                    DecodeRecord(ReadFile(RecordPath(save.Path)));
                EXPECT_TRUE(record.has_value()) << c.What;
                for (const RecordedSpan& span :
                     record ? record->Spans : std::vector<RecordedSpan>{}) {
                    recorded.push_back({span.Offset, span.New.size()});
                }
                QFile file(save.Path); // the game, which takes no lock
                EXPECT_TRUE(file.open(QIODevice::ReadWrite) && file.seek(kGameByte) &&
                            file.write("G", 1) == 1);
            }
            return false;
        };
        ASSERT_NO_THROW(RestoreFromBackup(save.Path, source.Path)) << c.What;
        Seams().FileFault = nullptr;
        EXPECT_EQ(recorded, c.Recorded) << c.What;
        EXPECT_EQ(writes, static_cast<int>(c.Recorded.size())) << c.What;
        QByteArray expected = backup;
        expected[kGameByte] = 'G';
        EXPECT_EQ(save.Read(), expected) << c.What << ": the backup's bytes and the game's";
    }
}

namespace {

class BackupRescueTest : public ::testing::Test {
protected:
    // A backup of the save as it is now, made as a save makes it.
    QString BackUpNow() const {
        BinaryFile file(Save.Path, BinaryFile::Mode::Read);
        return BackUpSaveFile(file);
    }
    // The names in the save's folder.
    QStringList FolderNames() const { return FolderEntries(Save.FolderPath()); }

    SeamsGuard SeamsAsFound;
    OwnBackupFolder Backups;
    const QByteArray Original = PatternImage(27000);
    TempSave Save{Original};
};

TEST_F(BackupRescueTest, ASaveCutShortDamagedOrGoneComesBackByteForByte) {
    QByteArray damaged = Original;
    for (qsizetype i = 0; i < damaged.size(); i += 7) {
        damaged[i] = static_cast<char>(~damaged[i]);
    }
    const struct {
        const char* What;
        std::optional<QByteArray> Now; // none: the save is gone
        bool Created;
    } cases[] = {
        {"cut to 1000 bytes", Original.left(1000), false},
        {"cut to nothing", QByteArray(), false},
        {"damaged", damaged, false},
        {"longer, damaged", damaged + QByteArray(3000, 'x'), false},
        {"deleted", std::nullopt, true},
    };
    for (const auto& c : cases) {
        Save.Write(Original);
        const QString backup = BackUpNow();
        if (c.Now) {
            Save.Write(*c.Now);
        } else {
            ASSERT_TRUE(QFile::remove(Save.Path)) << c.What;
        }
        EXPECT_EQ(IsSaveGone(Save.Path), !c.Now) << c.What;
        RestoreResult result;
        ASSERT_NO_THROW(result = RestoreFromBackup(Save.Path, backup)) << c.What;
        EXPECT_EQ(Save.Read(), Original) << c.What;
        EXPECT_EQ(result.Created, c.Created) << c.What;
        EXPECT_EQ(result.Undo.has_value(), !c.Created) << c.What;
        if (result.Undo) { // the broken file is kept, the restore can be undone
            EXPECT_EQ(ReadFile(*result.Undo), *c.Now) << c.What;
        }
        EXPECT_EQ(FolderNames(), QStringList{QStringLiteral("Save01.fts")}) << c.What;
    }
}

#ifndef Q_OS_WIN
// Made anew with the backup's permission bits, which are the save's.
TEST_F(BackupRescueTest, ASaveMadeAnewHasTheSavesPermissions) {
    ASSERT_TRUE(QFile::setPermissions(Save.Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadGroup));
    const QString backup = BackUpNow();
    ASSERT_TRUE(QFile::remove(Save.Path));
    RestoreFromBackup(Save.Path, backup);
    EXPECT_EQ(QFile::permissions(Save.Path) & 0x0FFF, QFile::permissions(backup) & 0x0FFF);
    EXPECT_EQ(Save.Read(), Original);
}

// A restore that makes the save anew, ended at any of its writes, leaves no
// save or the whole backup under its name, never part of it; the next
// restore takes the unfinished copy away.
TEST_F(BackupRescueTest, AKillAtEveryWriteOfASaveMadeAnewLeavesNoneOrTheWholeBackup) {
    const QByteArray large = PatternImage(300 * 1024); // copied in several pieces
    Save.Write(large);
    const QString backup = BackUpNow();
    ASSERT_TRUE(QFile::remove(Save.Path));
    const auto restore = [&] { RestoreFromBackup(Save.Path, backup); };
    const int writes = WritesOf(restore);
    ASSERT_TRUE(QFile::remove(Save.Path));
    ASSERT_GE(writes, 3);
    for (int n = 0; n < writes; ++n) {
        ASSERT_TRUE(EndsAfterWrite(n, restore)) << "write " << n;
        if (QFile::exists(Save.Path)) {
            EXPECT_EQ(Save.Read(), large) << "write " << n;
        }
        restore();
        EXPECT_EQ(Save.Read(), large) << "write " << n;
        EXPECT_EQ(FolderNames(), QStringList{QStringLiteral("Save01.fts")}) << "write " << n;
        ASSERT_TRUE(QFile::remove(Save.Path));
    }
}
#endif

// A file that takes the gone save's name while the restore copies is never
// written over: it stays, the copy goes, and the message says no save was
// made.
TEST_F(BackupRescueTest, AFileThatAppearsMeanwhileStays) {
    const QString backup = BackUpNow();
    ASSERT_TRUE(QFile::remove(Save.Path));
    Seams().FileFault = [&](FileIo::Operation op, const QString& path) {
        if (op == FileIo::Operation::Flush && path == Save.Path && !QFile::exists(Save.Path)) {
            Save.Write("the game's new save");
        }
        return false;
    };
    QString message;
    try {
        RestoreFromBackup(Save.Path, backup);
    } catch (const SaveFileError& error) {
        message = error.Message;
    }
    EXPECT_TRUE(message.startsWith(
        FileErrorMessage(Save.Path, FileAction::Create, SystemErrorReason({EEXIST, QString()}))))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(kNoSaveMadeWords.toString())) << message.toStdString();
    EXPECT_EQ(Save.Read(), QByteArray("the game's new save"));
    EXPECT_EQ(FolderNames(), QStringList{QStringLiteral("Save01.fts")});
}

} // namespace
