// The restore of a backup writes only the runs of bytes in which the backup
// differs from the save (and the length), and its rollback record holds
// only those: a large save with a few differing bytes costs a few bytes.
#include "save/BackupRestore.h"
#include "SaveFixture.h"
#include "SeamsGuard.h"
#include "files/RollbackRecord.h"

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
