// Scenario change and snapshot capture under file-system faults: every file
// operation fails in turn (alone, or with every operation after it), and the
// files change under the editor between load and change. After each failure
// the message names the file, the save is as it was (or the message says it
// may not be), unsaved edits are still in LoadedSave, and a retry succeeds.
#include "scenario/ScenarioChange.h"

#include "ChildProcess.h"
#include "FaultPlan.h"
#include "SaveFixture.h"
#include "ScenarioFixture.h"
#include "SeamsGuard.h"
#include "catalogues/ScenarioCatalogue.h"
#include "files/Backup.h"
#include "files/BinaryFile.h"
#include "files/RollbackRecord.h"
#include "files/SaveError.h"
#include "save/OpenSave.h"
#include "scenario/ScenarioSnapshot.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The save these tests have open, as the editor would have it.
OpenSave LoadedSave;

} // namespace

using namespace Fixture;
using Op = FileIo::Operation;

namespace {

// Whether two SaveData agree in every member a scenario change or a save
// touches, unsaved edits included.
bool SameState(const SaveData& a, const SaveData& b) {
    return EditableImage(a) == EditableImage(b) && a.ScenarioCode == b.ScenarioCode &&
           a.TurnsElapsed == b.TurnsElapsed && a.Ms.PlatoonNo == b.Ms.PlatoonNo &&
           a.Platoon.X == b.Platoon.X && a.Platoon.Y == b.Platoon.Y &&
           a.Platoon.BoardedShip == b.Platoon.BoardedShip && a.Platoon.Status == b.Platoon.Status &&
           a.Fleet.X == b.Fleet.X && a.Fleet.Y == b.Fleet.Y && a.Fleet.Status == b.Fleet.Status;
}

class ScenarioChangeFaultTest : public ::testing::Test {
protected:
    SeamsGuard SeamsAsFound; // the fault seam goes back unset after each test

    void SetUp() override { LoadedSave = OpenSave{}; }

    QTemporaryDir Snapshots;
    OwnBackupFolder Backups;
};

// The codes tried: one with a start position (every fleet and platoon is
// written too) and one without.
const std::uint8_t kCodes[] = {1, 2};

} // namespace

TEST_F(ScenarioChangeFaultTest, FilesThatChangedSinceTheLoadAreLeftAloneAndNamed) {
    struct Case {
        const char* What;
        bool NamesSnapshot; // else the save
        // Changes the save or the snapshot; false when this system cannot show
        // the case (root reads and writes whatever the permissions say).
        bool (*Change)(const QString& save, const QString& snapshot);
    };
    // (The save's own cases are WriteFaultTest's, as for every write.)
    const Case cases[] = {
        {"snapshot made unreadable", true,
         [](const QString&, const QString& snapshot) {
             QFile::setPermissions(snapshot, QFile::WriteOwner);
             return !QFile(snapshot).open(QIODevice::ReadOnly);
         }},
    };
    for (const Case& c : cases) {
        const QByteArray original = PatternImage();
        const TempSave save(original);
        LoadImage(LoadedSave, save);
        MakeUnsavedEdits(LoadedSave.Data);
        const SaveData loaded = LoadedSave.Data;
        const QString snapshotPath = save.Dir.filePath(QStringLiteral("C02.BaK"));
        const QByteArray snapshot = SnapshotImage(2);
        EXPECT_TRUE(WriteFile(snapshotPath, snapshot));
        const auto restore = [&] {
            QDir().rmdir(save.Path);
            QFile::setPermissions(save.Path, QFile::ReadOwner | QFile::WriteOwner);
            QFile::setPermissions(snapshotPath, QFile::ReadOwner | QFile::WriteOwner);
        };
        if (!c.Change(save.Path, snapshotPath)) {
            restore();
            continue;
        }
        const QStringList entries = FolderEntries(save.FolderPath());
        const QByteArray contents = save.Read();

        try {
            ChangeScenario(LoadedSave, Entry(2), QDir(save.FolderPath()));
            ADD_FAILURE() << c.What << ": no error";
        } catch (const SaveFileError& e) {
            const QString named = c.NamesSnapshot ? snapshotPath : save.Path;
            EXPECT_TRUE(e.Message.contains(QDir::toNativeSeparators(named)))
                << c.What << ": " << e.what();
        }
        EXPECT_EQ(FolderEntries(save.FolderPath()), entries) << c.What;
        EXPECT_EQ(save.Read(), contents) << c.What;
        EXPECT_TRUE(SameState(LoadedSave.Data, loaded)) << c.What;

        restore();
        save.Write(original);
        EXPECT_EQ(ReadFile(snapshotPath), snapshot) << c.What;
        ASSERT_NO_THROW(ChangeScenario(LoadedSave, Entry(2), QDir(save.FolderPath())))
            << c.What << ": the retry failed";
        EXPECT_EQ(LoadedSave.Data.ScenarioCode, 2) << c.What;
        EXPECT_EQ(save.Read().mid(13811, 4576), snapshot.left(4576)) << c.What;
    }
}

TEST_F(ScenarioChangeFaultTest, EveryFileOperationOfACaptureMayFail) {
    const QByteArray source = PatternImage();
    const TempSave save(source);
    const QString path = Snapshots.filePath(QStringLiteral("C42.BaK"));
    std::vector<Op> calls;
    {
        FaultPlan count;
        ASSERT_NO_THROW(CaptureSnapshot(save.Path, path));
        calls = count.Calls;
    }
    const QByteArray captured = ReadFile(path);
    const QByteArray old = SnapshotImage(1);

    for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
        for (const bool sticky : {false, true}) {
            const std::string where = "call " + std::to_string(n) + " (" + OpName(calls[n - 1]) +
                                      ")" + (sticky ? " and every later call" : "") + " fails";
            EXPECT_TRUE(WriteFile(path, old));
            const QStringList entries = FolderEntries(Snapshots.path());
            QString message;
            {
                FaultPlan fault(n, sticky);
                try {
                    CaptureSnapshot(save.Path, path);
                    ADD_FAILURE() << where << ": no error";
                } catch (const SaveFileError& e) {
                    message = e.Message;
                }
            }
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(save.Path)) ||
                        message.contains(QDir::toNativeSeparators(path)))
                << where << ": " << message.toStdString();
            EXPECT_EQ(ReadFile(path), old) << where;
            EXPECT_EQ(FolderEntries(Snapshots.path()), entries) << where;
            EXPECT_EQ(save.Read(), source) << where;

            ASSERT_NO_THROW(CaptureSnapshot(save.Path, path)) << where << ": the retry failed";
            EXPECT_EQ(ReadFile(path), captured) << where;
        }
    }
}

TEST_F(ScenarioChangeFaultTest, AFileCutShortBeforeTheReadIsRefusedAndNothingIsWritten) {
    // Either file may be cut short between the check of its size and the
    // read before the first write (the game empties its save and writes it
    // again). The change refuses the bytes it read, and writes nothing.
    struct Case {
        const char* What;
        bool CutsSnapshot; // else the save
        qint64 Length;
        bool BackupMade;
    };
    // (The save's own cases are WriteFaultTest's, as for every write.)
    const Case cases[] = {
        {"snapshot emptied", true, 0, false},
        {"snapshot one byte short", true, 9214, false},
    };
    for (const Case& c : cases) {
        const QByteArray original = PatternImage();
        const TempSave save(original);
        LoadImage(LoadedSave, save);
        LoadedSave.Known.BackupMade = c.BackupMade;
        MakeUnsavedEdits(LoadedSave.Data);
        const SaveData loaded = LoadedSave.Data;
        const QString snapshotPath = save.Dir.filePath(QStringLiteral("C01.BaK"));
        EXPECT_TRUE(WriteFile(snapshotPath, SnapshotImage(1)));
        const QStringList backups = Backups.Files();
        QString message;
        {
            FaultPlan plan;
            plan.CutReadsOf(c.CutsSnapshot ? snapshotPath : save.Path, c.Length);
            try {
                ChangeScenario(LoadedSave, Entry(1), QDir(save.FolderPath()));
                ADD_FAILURE() << c.What << ": no error";
            } catch (const SaveFileError& e) {
                message = e.Message;
            }
            EXPECT_EQ(std::count(plan.Calls.begin(), plan.Calls.end(), Op::Write), 0) << c.What;
        }
        EXPECT_EQ(message, WriteFailedMessage(WriteFailure::Untouched,
                                              TooShortMessage(FileRole::Snapshot, snapshotPath,
                                                              c.Length, kSnapshotSize),
                                              kScenarioChangeWords))
            << c.What;
        EXPECT_EQ(save.Read(), original) << c.What;
        EXPECT_EQ(Backups.Files(), backups) << c.What;
        EXPECT_TRUE(SameState(LoadedSave.Data, loaded)) << c.What;
    }
}

TEST_F(ScenarioChangeFaultTest, ACaptureFromASourceCutShortWritesNoSnapshot) {
    for (const qint64 length : {qint64(0), qint64(13811 + 100), qint64(26705)}) {
        const TempSave source(PatternImage());
        const QString snapshotPath = source.Dir.filePath(QStringLiteral("C42.BaK"));
        const QStringList entries = FolderEntries(source.FolderPath());
        QString message;
        {
            FaultPlan plan;
            plan.CutReadsOf(source.Path, length);
            try {
                CaptureSnapshot(source.Path, snapshotPath);
                ADD_FAILURE() << length << ": no error";
            } catch (const SaveFileError& e) {
                message = e.Message;
            }
        }
        // The capture needs the source as far as region B's end.
        const qint64 reached = std::max(length, static_cast<qint64>(SaveLayout::kRegionAOffset));
        EXPECT_EQ(message,
                  SnapshotNotWrittenMessage(
                      TooShortMessage(FileRole::Save, source.Path, reached,
                                      SaveLayout::kRegionBOffset + SaveLayout::kRegionBSize),
                      snapshotPath))
            << length;
        EXPECT_EQ(FolderEntries(source.FolderPath()), entries) << length;
    }
}
