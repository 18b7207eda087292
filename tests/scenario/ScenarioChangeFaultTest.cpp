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
#include "catalogues/ScenarioCatalogue.h"
#include "save/Backup.h"
#include "save/BinaryFile.h"
#include "save/LoadedSave.h"
#include "save/RollbackRecord.h"
#include "save/SaveError.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Fixture;
using Op = FileIo::Operation;

namespace {

// Edits that are not saved yet when the scenario changes.
void MakeUnsavedEdits() {
    LoadedSave.ItemCounts[2] = 77;
    LoadedSave.Ms.Ap[0] = 1234;
    RenameFleet(4, QStringLiteral("新艦隊"));
}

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
    void SetUp() override { LoadedSave = SaveData{}; }
    void TearDown() override { FileIo::FaultHook = nullptr; }

    QTemporaryDir Snapshots;
    OwnBackupFolder Backups;
};

// The codes tried: one with a start position (every fleet and platoon is
// written too) and one without.
const std::uint8_t kCodes[] = {1, 2};

} // namespace

TEST_F(ScenarioChangeFaultTest, EveryFileOperationOfAChangeMayFail) {
    for (const std::uint8_t code : kCodes) {
        const QByteArray original = PatternImage();
        const TempSave save(original);
        LoadImage(save);
        MakeUnsavedEdits();
        const SaveData loaded = LoadedSave;
        const QString snapshotPath = PutSnapshot(QDir(Snapshots.path()), code);
        const QByteArray snapshot = SnapshotImage(code);

        std::vector<Op> calls;
        {
            FaultPlan count;
            ASSERT_NO_THROW(ChangeScenario(Entry(code), QDir(Snapshots.path())));
            calls = count.Calls;
        }
        const QByteArray changed = save.Read();
        const SaveData afterChange = LoadedSave;
        // Both files are read whole before the first write.
        std::size_t lastRead = 0;
        std::size_t firstWrite = calls.size();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            lastRead = calls[i] == Op::Read ? i : lastRead;
            firstWrite = calls[i] == Op::Write ? std::min(firstWrite, i) : firstWrite;
        }
        EXPECT_LT(lastRead, firstWrite) << int(code);

        for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
            const Op op = calls[n - 1];
            const std::string where = "code " + std::to_string(code) + ", call " +
                                      std::to_string(n) + " (" + OpName(op) + ") fails";
            save.Write(original);
            LoadedSave = loaded;
            QString message;
            {
                FaultPlan fault(n);
                try {
                    ChangeScenario(Entry(code), QDir(Snapshots.path()));
                    ADD_FAILURE() << where << ": no error";
                } catch (const SaveFileError& e) {
                    message = e.Message;
                }
                EXPECT_EQ(fault.Failures, 1) << where;
            }
            const bool namesSave = message.contains(QDir::toNativeSeparators(save.Path));
            const bool namesSnapshot = message.contains(QDir::toNativeSeparators(snapshotPath));
            // Only the save is written; a failed open or read may be either file's.
            EXPECT_TRUE(op == Op::Write || op == Op::Flush ? namesSave : namesSave || namesSnapshot)
                << where << ": " << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("元のまま"))) << where;
            EXPECT_EQ(save.Read(), original) << where;
            EXPECT_EQ(ReadFile(snapshotPath), snapshot) << where;
            EXPECT_TRUE(SameState(LoadedSave, loaded)) << where;

            // The retry changes the scenario, and a save then writes the edits
            // made before the failure.
            ASSERT_NO_THROW(ChangeScenario(Entry(code), QDir(Snapshots.path())))
                << where << ": the retry failed";
            EXPECT_EQ(save.Read(), changed) << where;
            EXPECT_TRUE(SameState(LoadedSave, afterChange)) << where;
            ASSERT_NO_THROW(WriteSave()) << where;
            QByteArray expected = changed;
            PutEditableFields(afterChange, Bytes(expected));
            EXPECT_EQ(save.Read(), expected) << where;
        }
    }
}

TEST_F(ScenarioChangeFaultTest, WhenPuttingBackFailsTooEveryByteIsOldOrNewAndTheMessageSaysSo) {
    for (const std::uint8_t code : kCodes) {
        const QByteArray original = PatternImage();
        const TempSave save(original);
        LoadImage(save);
        MakeUnsavedEdits();
        const SaveData loaded = LoadedSave;
        PutSnapshot(QDir(Snapshots.path()), code);
        std::vector<Op> calls;
        {
            FaultPlan count;
            ChangeScenario(Entry(code), QDir(Snapshots.path()));
            calls = count.Calls;
        }
        const QByteArray changed = save.Read();

        for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
            const std::string where = "code " + std::to_string(code) + ", calls from " +
                                      std::to_string(n) + " (" + OpName(calls[n - 1]) + ") on fail";
            save.Write(original);
            LoadedSave = loaded;
            QString message;
            {
                FaultPlan fault(n, true);
                try {
                    ChangeScenario(Entry(code), QDir(Snapshots.path()));
                    ADD_FAILURE() << where << ": no error";
                } catch (const SaveFileError& e) {
                    message = e.Message;
                }
            }
            const QByteArray now = save.Read();
            ASSERT_EQ(now.size(), original.size()) << where;
            for (qsizetype i = 0; i < now.size(); ++i) {
                if (now[i] != original[i] && now[i] != changed[i]) {
                    ADD_FAILURE() << where << ": offset " << i << " is neither old nor new";
                    break;
                }
            }
            if (now != original) {
                EXPECT_TRUE(message.contains(QStringLiteral("元に戻せなかった")))
                    << where << ": " << message.toStdString();
            }
            const QString snapshotPath = Snapshots.filePath(Entry(code).SnapshotFile.toString());
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(save.Path)) ||
                        message.contains(QDir::toNativeSeparators(snapshotPath)))
                << where << ": " << message.toStdString();
            EXPECT_TRUE(SameState(LoadedSave, loaded)) << where;

            // The retry finds the record of the write that could not be put
            // back: it puts that back first and, the file having changed
            // under the bytes it read, writes nothing; the next one writes.
            try {
                ChangeScenario(Entry(code), QDir(Snapshots.path()));
            } catch (const SaveFileError& e) {
                EXPECT_TRUE(now != original && e.Message.contains(kRolledBackNotice) &&
                            e.Message.contains(QStringLiteral("今回の書き込みは始めませんでした")))
                    << where << ": " << e.Message.toStdString();
                EXPECT_EQ(save.Read(), original) << where;
                ASSERT_NO_THROW(ChangeScenario(Entry(code), QDir(Snapshots.path())))
                    << where << ": the retry failed";
            }
            EXPECT_EQ(save.Read(), changed) << where;
        }
    }
}

TEST_F(ScenarioChangeFaultTest, FilesThatChangedSinceTheLoadAreLeftAloneAndNamed) {
    struct Case {
        const char* What;
        bool NamesSnapshot; // else the save
        // Changes the save or the snapshot; false when this system cannot show
        // the case (root reads and writes whatever the permissions say).
        bool (*Change)(const QString& save, const QString& snapshot);
    };
    const Case cases[] = {
        {"save made read-only", false,
         [](const QString& save, const QString&) {
             QFile::setPermissions(save, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
             return !QFile(save).open(QIODevice::ReadWrite);
         }},
        {"save replaced by a folder", false,
         [](const QString& save, const QString&) {
             return QFile::remove(save) && QDir().mkdir(save);
         }},
        {"snapshot made unreadable", true,
         [](const QString&, const QString& snapshot) {
             QFile::setPermissions(snapshot, QFile::WriteOwner);
             return !QFile(snapshot).open(QIODevice::ReadOnly);
         }},
    };
    for (const Case& c : cases) {
        const QByteArray original = PatternImage();
        const TempSave save(original);
        LoadImage(save);
        MakeUnsavedEdits();
        const SaveData loaded = LoadedSave;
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
            ChangeScenario(Entry(2), QDir(save.FolderPath()));
            ADD_FAILURE() << c.What << ": no error";
        } catch (const SaveFileError& e) {
            const QString named = c.NamesSnapshot ? snapshotPath : save.Path;
            EXPECT_TRUE(e.Message.contains(QDir::toNativeSeparators(named)))
                << c.What << ": " << e.what();
        }
        EXPECT_EQ(FolderEntries(save.FolderPath()), entries) << c.What;
        EXPECT_EQ(save.Read(), contents) << c.What;
        EXPECT_TRUE(SameState(LoadedSave, loaded)) << c.What;

        restore();
        save.Write(original);
        EXPECT_EQ(ReadFile(snapshotPath), snapshot) << c.What;
        ASSERT_NO_THROW(ChangeScenario(Entry(2), QDir(save.FolderPath())))
            << c.What << ": the retry failed";
        EXPECT_EQ(LoadedSave.ScenarioCode, 2) << c.What;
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
    const Case cases[] = {
        {"save emptied, backup due", false, 0, false},
        {"save cut to 100 bytes, backup due", false, 100, false},
        {"save one byte short, backup made", false, SaveLayout::kMinFileSize - 1, true},
        {"save emptied, backup made", false, 0, true},
        {"snapshot emptied", true, 0, false},
        {"snapshot one byte short", true, 9214, false},
    };
    for (const Case& c : cases) {
        const QByteArray original = PatternImage();
        const TempSave save(original);
        LoadImage(save);
        LoadedSave.BackupMade = c.BackupMade;
        MakeUnsavedEdits();
        const SaveData loaded = LoadedSave;
        const QString snapshotPath = save.Dir.filePath(QStringLiteral("C01.BaK"));
        EXPECT_TRUE(WriteFile(snapshotPath, SnapshotImage(1)));
        const QStringList backups = FolderEntries(Backups.path());
        QString message;
        {
            FaultPlan plan;
            plan.CutReadsOf(c.CutsSnapshot ? snapshotPath : save.Path, c.Length);
            try {
                ChangeScenario(Entry(1), QDir(save.FolderPath()));
                ADD_FAILURE() << c.What << ": no error";
            } catch (const SaveFileError& e) {
                message = e.Message;
            }
            EXPECT_EQ(std::count(plan.Calls.begin(), plan.Calls.end(), Op::Write), 0) << c.What;
        }
        const QString named = c.CutsSnapshot ? snapshotPath : save.Path;
        EXPECT_TRUE(message.contains(QStringLiteral("短すぎます")) &&
                    message.contains(QDir::toNativeSeparators(named)) &&
                    message.contains(QStringLiteral("元のまま")))
            << c.What << ": " << message.toStdString();
        EXPECT_EQ(save.Read(), original) << c.What;
        EXPECT_EQ(FolderEntries(Backups.path()), backups) << c.What;
        EXPECT_TRUE(SameState(LoadedSave, loaded)) << c.What;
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
        EXPECT_TRUE(message.contains(QStringLiteral("短すぎます")) &&
                    message.contains(QDir::toNativeSeparators(source.Path)))
            << length << ": " << message.toStdString();
        EXPECT_EQ(FolderEntries(source.FolderPath()), entries) << length;
    }
}

TEST_F(ScenarioChangeFaultTest, AChangeCutOffAtAnyWriteComesBackAsBeforeOrAsAfter) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "needs fork()";
#else
    // Cut off after its nth write, a change leaves the save as the next load
    // finds it: as before the change for every write into the save but the
    // last, and with every new byte after the last one (before its record
    // was cleared). The save's record file is there from an earlier write, as
    // it is after the first.
    for (const std::uint8_t code : kCodes) {
        const QByteArray original = PatternImage();
        const TempSave save(original);
        LoadImage(save);
        const SaveData loaded = LoadedSave;
        PutSnapshot(QDir(Snapshots.path()), code);
        const auto change = [&] { ChangeScenario(Entry(code), QDir(Snapshots.path())); };
        WritesOf(change);
        save.Write(original);
        LoadedSave = loaded;
        const int writes = WritesOf(change) - 1; // the last one clears the record
        const QByteArray changed = save.Read();
        ASSERT_NE(changed, original);

        for (int n = 0; n <= writes; ++n) {
            const std::string where = "code " + std::to_string(code) + ", after write " +
                                      std::to_string(n) + " of " + std::to_string(writes);
            save.Write(original);
            LoadedSave = loaded;
            ASSERT_TRUE(EndsAfterWrite(n, change)) << where;
            const QByteArray cutOff = save.Read();
            LoadedSave = SaveData{};
            LoadedSave.SavePath = save.Path;
            ASSERT_NO_THROW(ReadSave()) << where;
            EXPECT_EQ(save.Read(), n < writes ? original : changed) << where;
            // Told only where bytes were put back.
            EXPECT_EQ(LoadedSave.LoadNotice, cutOff != original && cutOff != changed
                                                 ? kRolledBackNotice.toString()
                                                 : QString())
                << where;
            EXPECT_EQ(PendingRollbackRecord(save.Path), std::nullopt) << where;
        }
    }
#endif
}
