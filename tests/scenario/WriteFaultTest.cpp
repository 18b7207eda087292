// Every operation that writes a save (a save of a few fields or of every
// field, a scenario change with and without a start position) under the
// same file-system faults, from one table: each of its file operations fails
// in turn (alone, or with every one after it), it is cut off after any write,
// and the save changes under the editor between load and write. After each
// failure the message names the file that failed and says, in the
// operation's words, what became of the save; the save is as it was (or the
// message says it may not be); LoadedSave is as it was; a retry succeeds.
#include "ChildProcess.h"
#include "FaultPlan.h"
#include "SaveFixture.h"
#include "ScenarioFixture.h"
#include "SeamsGuard.h"
#include "files/Messages.h"
#include "files/RollbackRecord.h"
#include "files/SaveError.h"
#include "files/SystemFile.h"
#include "save/OpenSave.h"
#include "scenario/ScenarioChange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

void RenameOneFleet(SaveData& data) {
    RenameFleet(data, 15, QStringLiteral("改名艦隊"));
}

struct WriteOperation {
    const char* What;
    std::uint8_t Code;       // the scenario to change to; 0 for a save
    void (*Edit)(SaveData&); // after the load
    OperationWords Words;

    // The result: what the user is told after the write.
    std::optional<QString> Run(const QDir& snapshots,
                               const ConfirmChangedFile& confirm = {}) const {
        return Code == 0 ? WriteSave(LoadedSave, confirm)
                         : ChangeScenario(LoadedSave, Entry(Code), snapshots, confirm);
    }
};

const WriteOperation kOperations[] = {
    {"a save of one name", 0, &RenameOneFleet, kSaveWords},
    {"a save of a field of each table", 0, &EditEachTable, kSaveWords},
    {"a save of every field", 0, &EditEveryField, kSaveWords},
    {"a change to a scenario with a start position", 1, &MakeUnsavedEdits, kScenarioChangeWords},
    {"a change to a scenario without one", 2, &MakeUnsavedEdits, kScenarioChangeWords},
};

// The calls to fail, counted from 1: all of them for a write of a few runs.
// A save of every field makes about a thousand writes that all fail alike,
// and each failure costs a backup and two flushes to the disk: then the first
// and last twenty calls and a spread of those between.
std::vector<int> CallsToFail(int count) {
    std::vector<int> picked;
    constexpr int kEdge = 20;
    constexpr int kStride = 37;
    for (int n = 1; n <= count; ++n) {
        if (n <= kEdge || n > count - kEdge || n % kStride == 0) {
            picked.push_back(n);
        }
    }
    return picked;
}

// The file is longer than the layout: its tail must survive too.
constexpr qsizetype kFileSize = 27000;

class WriteFaultTest : public ::testing::Test {
protected:
    SeamsGuard SeamsAsFound; // the fault seam goes back unset after each test

    void SetUp() override { LoadedSave = OpenSave{}; }

    // Loads a save of the pattern, puts the operation's snapshot in place and
    // makes its edits.
    void Prepare(const WriteOperation& op, const TempSave& save) {
        LoadImage(LoadedSave, save);
        if (op.Code != 0) {
            PutSnapshot(Snapshots(), op.Code);
        }
        op.Edit(LoadedSave.Data);
    }
    QDir Snapshots() const { return QDir(SnapshotFolder.path()); }
    // The records set aside in the record folder.
    static QStringList SetAsideRecords() {
        return QDir(RecordFolder())
            .entryList({QStringLiteral("*.set-aside")}, QDir::AllEntries | QDir::System);
    }
    QStringList BackupNames() const { return Backups.Files(); }
    // How many backups hold these bytes.
    qsizetype BackupsHolding(const QByteArray& bytes) const {
        const QStringList names = BackupNames();
        return std::count_if(names.begin(), names.end(), [&](const QString& name) {
            return ReadFile(QDir(Backups.path()).filePath(name)) == bytes;
        });
    }
    // Every backup holds the save as it was before any write.
    void ExpectBackupsAre(const QByteArray& original, const std::string& where) const {
        for (const QString& name : BackupNames()) {
            EXPECT_EQ(ReadFile(QDir(Backups.path()).filePath(name)), original)
                << where << ": backup " << name.toStdString();
        }
    }

    QTemporaryDir SnapshotFolder;
    OwnBackupFolder Backups;
};

} // namespace

TEST_F(WriteFaultTest, EveryFileOperationMayFail) {
    for (const WriteOperation& op : kOperations) {
        const QByteArray original = PatternImage(kFileSize);
        const TempSave save(original);
        Prepare(op, save);
        const EditorState before{LoadedSave}; // no backup made yet since the load

        // The calls of a write that meets no fault: every read before the
        // first write.
        std::vector<Op> calls;
        {
            FaultPlan count;
            ASSERT_NO_THROW(op.Run(Snapshots())) << op.What;
            calls = count.Calls;
        }
        const QByteArray done = save.Read();
        const SaveData doneState = LoadedSave.Data;
        ASSERT_NE(done, original) << op.What;
        const auto firstWrite = std::find(calls.begin(), calls.end(), Op::Write);
        EXPECT_EQ(std::find(firstWrite, calls.end(), Op::Read), calls.end()) << op.What;
        EXPECT_EQ(calls.back(), Op::Flush) << op.What;

        for (const int n : CallsToFail(static_cast<int>(calls.size()))) {
            const std::string where = std::string(op.What) + ", call " + std::to_string(n) + " (" +
                                      OpName(calls[n - 1]) + ") fails";
            save.Write(original);
            before.PutBack();
            QString message;
            QString failed;
            {
                FaultPlan fault(n);
                try {
                    op.Run(Snapshots());
                    ADD_FAILURE() << where << ": no error";
                } catch (const SaveFileError& e) {
                    message = e.Message;
                }
                EXPECT_EQ(fault.Failures, 1) << where;
                failed = fault.Paths[static_cast<std::size_t>(n - 1)];
            }
            EXPECT_EQ(message,
                      WriteFailedMessage(WriteFailure::Untouched,
                                         InjectedFailureMessage(failed, calls[n - 1]), op.Words))
                << where;
            EXPECT_EQ(save.Read(), original) << where;
            EXPECT_TRUE(LoadedSave.Data == before.Save) << where;
            ExpectBackupsAre(original, where);

            ASSERT_NO_THROW(op.Run(Snapshots())) << where << ": the retry failed";
            EXPECT_EQ(save.Read(), done) << where << ": the retry";
            EXPECT_TRUE(LoadedSave.Data == doneState) << where << ": the retry";
        }
        EXPECT_FALSE(BackupNames().isEmpty()) << op.What;
    }
}

TEST_F(WriteFaultTest, WhenPuttingBackFailsTooEveryByteIsOldOrNewAndTheMessageSaysSo) {
    // From call n on every operation fails, the writes that put the old bytes
    // back included.
    for (const WriteOperation& op : kOperations) {
        const QByteArray original = PatternImage(kFileSize);
        const TempSave save(original);
        Prepare(op, save);
        const EditorState before{LoadedSave};
        std::vector<Op> calls;
        {
            FaultPlan count;
            op.Run(Snapshots());
            calls = count.Calls;
        }
        const QByteArray done = save.Read();

        for (const int n : CallsToFail(static_cast<int>(calls.size()))) {
            const std::string where = std::string(op.What) + ", calls from " + std::to_string(n) +
                                      " (" + OpName(calls[n - 1]) + ") on fail";
            save.Write(original);
            before.PutBack();
            QString message;
            QString failed;
            {
                FaultPlan fault(n, true);
                try {
                    op.Run(Snapshots());
                    ADD_FAILURE() << where << ": no error";
                } catch (const SaveFileError& e) {
                    message = e.Message;
                }
                failed = fault.Paths[static_cast<std::size_t>(n - 1)];
            }
            const QByteArray now = save.Read();
            ASSERT_EQ(now.size(), original.size()) << where;
            for (qsizetype i = 0; i < now.size(); ++i) {
                if (now[i] != original[i] && now[i] != done[i]) {
                    ADD_FAILURE() << where << ": offset " << i << " is neither old nor new";
                    break;
                }
            }
            // Failing before the first write, nothing was written; from it on,
            // what may have been written could not be put back.
            const bool beforeWrites =
                n <= std::find(calls.begin(), calls.end(), Op::Write) - calls.begin();
            EXPECT_EQ(message,
                      WriteFailedMessage(beforeWrites ? WriteFailure::Untouched
                                                      : WriteFailure::MaybeChanged,
                                         InjectedFailureMessage(failed, calls[n - 1]), op.Words))
                << where;
            EXPECT_TRUE(LoadedSave.Data == before.Save) << where;

            // A retry that finds the record of a write that could not be put
            // back puts that back first and, where that changed the file,
            // writes nothing; the next one writes.
            try {
                op.Run(Snapshots());
            } catch (const SaveFileError& e) {
                EXPECT_NE(now, original) << where;
                EXPECT_EQ(e.Message, WriteFailedMessage(WriteFailure::Untouched,
                                                        EarlierWriteChangedSaveMessage(
                                                            RolledBackNotice(op.Words.Write)),
                                                        op.Words))
                    << where;
                EXPECT_EQ(save.Read(), original) << where;
                ASSERT_NO_THROW(op.Run(Snapshots())) << where << ": the retry failed";
            }
            EXPECT_EQ(save.Read(), done) << where;
        }
    }
}

TEST_F(WriteFaultTest, ASaveThatChangedSinceTheLoadIsLeftAloneAndNamed) {
    struct Case {
        const char* What;
        // Changes the file at path; false when this system cannot show the
        // case (root writes to read-only files).
        bool (*Change)(const QString& path);
    };
    const Case cases[] = {
        {"made read-only",
         [](const QString& path) {
             QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
             return !QFile(path).open(QIODevice::ReadWrite);
         }},
        {"deleted", [](const QString& path) { return QFile::remove(path); }},
        {"truncated below the layout",
         [](const QString& path) { return QFile::resize(path, SaveLayout::kMinFileSize - 1); }},
        {"emptied", [](const QString& path) { return QFile::resize(path, 0); }},
        {"replaced by a folder",
         [](const QString& path) { return QFile::remove(path) && QDir().mkdir(path); }},
    };
    for (const WriteOperation& op : kOperations) {
        for (const Case& c : cases) {
            const std::string where = std::string(op.What) + ", save " + c.What;
            const QByteArray original = PatternImage(kFileSize);
            const TempSave save(original);
            Prepare(op, save);
            const EditorState before{LoadedSave};
            if (!c.Change(save.Path)) {
                QFile::setPermissions(save.Path, QFile::ReadOwner | QFile::WriteOwner);
                continue;
            }
            const QStringList entries = FolderEntries(save.FolderPath());
            const QByteArray contents = save.Read();
            const qsizetype backups = BackupNames().size();

            try {
                op.Run(Snapshots());
                ADD_FAILURE() << where << ": no error";
            } catch (const SaveFileError& e) {
                EXPECT_TRUE(e.Message.contains(QDir::toNativeSeparators(save.Path)) &&
                            e.Message.contains(op.Words.Untouched))
                    << where << ": " << e.what();
            }
            EXPECT_EQ(FolderEntries(save.FolderPath()), entries)
                << where << ": a file was created or removed";
            EXPECT_EQ(save.Read(), contents) << where;
            EXPECT_EQ(BackupNames().size(), backups) << where << ": a backup of a file not written";
            EXPECT_TRUE(LoadedSave.Data == before.Save) << where;

            // With the file back, the same operation goes through.
            QDir().rmdir(save.Path);
            QFile::setPermissions(save.Path, QFile::ReadOwner | QFile::WriteOwner);
            save.Write(original);
            ASSERT_NO_THROW(op.Run(Snapshots())) << where << ": the retry failed";
            EXPECT_NE(save.Read(), original) << where;
            EXPECT_EQ(save.Read().size(), kFileSize) << where;
        }
    }
}

TEST_F(WriteFaultTest, ASaveCutShortBeforeTheReadIsRefusedAndNothingIsWritten) {
    // The game rewrites its save by emptying it and writing it again: the
    // read before the write may find fewer bytes than the size checked just
    // before. The write refuses them, with the backup due or made.
    struct Case {
        const char* What;
        qint64 Length;
        bool BackupMade;
    };
    const Case cases[] = {
        {"emptied, backup due", 0, false},
        {"cut to 100 bytes, backup due", 100, false},
        {"one byte short, backup due", SaveLayout::kMinFileSize - 1, false},
        {"emptied, backup made", 0, true},
        {"one byte short, backup made", SaveLayout::kMinFileSize - 1, true},
    };
    for (const WriteOperation& op : kOperations) {
        for (const Case& c : cases) {
            const std::string where = std::string(op.What) + ", save " + c.What;
            const QByteArray original = PatternImage(kFileSize);
            const TempSave save(original);
            Prepare(op, save);
            LoadedSave.Known.BackupMade = c.BackupMade;
            const EditorState before{LoadedSave};
            const qsizetype backups = BackupNames().size();
            QString message;
            {
                FaultPlan plan;
                plan.CutReadsOf(save.Path, c.Length);
                try {
                    op.Run(Snapshots());
                    ADD_FAILURE() << where << ": no error";
                } catch (const SaveFileError& e) {
                    message = e.Message;
                }
                EXPECT_EQ(std::count(plan.Calls.begin(), plan.Calls.end(), Op::Write), 0) << where;
            }
            EXPECT_EQ(message,
                      WriteFailedMessage(WriteFailure::Untouched,
                                         TooShortForSaveMessage(save.Path, c.Length), op.Words))
                << where << ": " << message.toStdString();
            EXPECT_EQ(save.Read(), original) << where;
            EXPECT_EQ(BackupNames().size(), backups) << where << ": a backup of bytes not checked";
            EXPECT_TRUE(LoadedSave.Data == before.Save) << where;
        }
    }
}

TEST_F(WriteFaultTest, AWriteCutOffAtAnyWriteComesBackAsBeforeOrAsAfter) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "needs fork()";
#else
    // Cut off after its nth write (the backup's, the record's, the save's), a
    // write leaves the save as the next load finds it: as before for every
    // write but the last, and with every new byte after the last one (before
    // its record was cleared). The save's first record makes the record file;
    // a later one writes over it.
    for (const WriteOperation& op : kOperations) {
        if (std::string(op.What) == "a save of every field") {
            continue; // a thousand writes, each cut alike: the others show it
        }
        const QByteArray original = PatternImage(kFileSize);
        const TempSave save(original);
        Prepare(op, save);
        const EditorState before{LoadedSave};
        SaveData loaded;
        QByteArray image = original;
        ParseSaveImage(Bytes(image), loaded);
        const auto run = [&] { op.Run(Snapshots()); };

        for (const bool recordFileThere : {false, true}) {
            const std::string what = std::string(op.What) +
                                     (recordFileThere ? ", a later record" : ", the first record");
            const auto startOver = [&] {
                save.Write(original);
                before.PutBack();
                if (!recordFileThere) {
                    QDir(RecordFolder()).removeRecursively();
                }
            };
            startOver();
            const int writes = WritesOf(run) - 1; // the last one clears the record
            const QByteArray done = save.Read();
            ASSERT_NE(done, original) << what;
            ASSERT_GE(writes, 3) << what; // the backup, the record, the save's stretches

            bool tornSeen = false;
            for (int n = 0; n <= writes; ++n) {
                const std::string where = what + ", after write " + std::to_string(n);
                startOver();
                ASSERT_TRUE(EndsAfterWrite(n, run)) << where;
                const bool pending = PendingRollbackRecord(save.Path).has_value();
                const QByteArray cutOff = save.Read();
                const bool torn = cutOff != original && cutOff != done;
                EXPECT_TRUE(pending || !torn) << where << ": a torn save without a record";
                tornSeen = tornSeen || torn;
                LoadedSave = OpenSave{};
                LoadedSave.Data.SavePath = save.Path;
                ASSERT_NO_THROW(ReadSave(LoadedSave)) << where;
                EXPECT_EQ(save.Read(), n < writes ? original : done) << where;
                // Told only where bytes were put back.
                EXPECT_EQ(LoadedSave.Known.LoadNotice,
                          torn ? RolledBackNotice(op.Words.Write) : QString())
                    << where;
                EXPECT_EQ(PendingRollbackRecord(save.Path), std::nullopt) << where;
                if (n < writes) {
                    EXPECT_EQ(EditableImage(LoadedSave.Data), EditableImage(loaded)) << where;
                }
            }
            EXPECT_TRUE(tornSeen || op.Edit == &RenameOneFleet) // one stretch: never torn
                << what << ": no round ended between two writes of the save";
        }
    }
#endif
}

namespace {

// How the game puts its next save at the save's path while the editor asks
// whether to write into the changed file. False where this system cannot
// show the case.
struct Replacement {
    const char* What;
    bool SameFile; // the file keeps its identity
    bool (*Put)(const QString& path, const QByteArray& image);
};

const Replacement kReplacements[] = {
    {"renamed over it", false,
     [](const QString& path, const QByteArray& image) {
         const QString next = path + QStringLiteral(".new");
         SystemError error;
         return WriteFile(next, image) && SystemFile::RenameOver(next, path, error);
     }},
    // (Kept aside, so that the new file cannot take the old one's number.)
    {"moved aside and written anew", false,
     [](const QString& path, const QByteArray& image) {
         const QString old = path + QStringLiteral(".old");
         QFile::remove(old);
         return QFile::rename(path, old) && WriteFile(path, image);
     }},
    {"grown in place", true,
     [](const QString& path, const QByteArray& image) {
         QFile file(path);
         return file.open(QIODevice::ReadWrite) && file.write(image) == image.size();
     }},
};

} // namespace

TEST_F(WriteFaultTest, AFileTheGameReplacesWhileTheQuestionIsOpenIsTheOneWritten) {
    // The game saved once since the load (so the editor asks), and saves
    // again, a longer file, while the question is open; then 「書き込む」.
    // The change goes into the file that has the save's name, which is asked
    // about again where it is another file, and the editor then knows that
    // file: the next write asks nothing.
    for (const WriteOperation& op : kOperations) {
        for (const Replacement& r : kReplacements) {
            const std::string where = std::string(op.What) + ", the save " + r.What;
            const QByteArray original = PatternImage(kFileSize);
            const TempSave save(original);
            Prepare(op, save);
            const EditorState before{LoadedSave};
            QByteArray gameFirst = original;
            gameFirst[3] = static_cast<char>(~gameFirst[3]); // the header
            QByteArray gameAgain = gameFirst + QByteArray(100, '\x3C');
            gameAgain[5] = static_cast<char>(~gameAgain[5]);

            // What the operation makes of the game's second save (backed up).
            save.Write(gameAgain);
            ASSERT_NO_THROW(op.Run(Snapshots(), [] { return true; })) << where;
            const QByteArray expected = save.Read();
            ASSERT_NE(expected, gameAgain) << where;

            save.Write(gameFirst);
            before.PutBack();
            const qsizetype backups = BackupsHolding(gameAgain);
            int asked = 0;
            bool put = true;
            std::optional<QString> told;
            ASSERT_NO_THROW(told = op.Run(Snapshots(), [&] {
                if (++asked == 1) {
                    put = r.Put(save.Path, gameAgain);
                }
                return true;
            })) << where;
            ASSERT_TRUE(put) << where << ": the game could not save";
            EXPECT_EQ(save.Read(), expected) << where;
            EXPECT_EQ(asked, r.SameFile ? 1 : 2) << where;
            EXPECT_EQ(told, std::nullopt) << where;
            EXPECT_EQ(LoadedSave.Known.Length, gameAgain.size()) << where;
            EXPECT_EQ(BackupsHolding(gameAgain), backups + 1)
                << where << ": the file written is backed up";

            int askedAgain = 0;
            ASSERT_NO_THROW(op.Run(Snapshots(), [&] {
                ++askedAgain;
                return true;
            })) << where;
            EXPECT_EQ(askedAgain, 0) << where << ": the next write";
            EXPECT_EQ(save.Read(), expected) << where << ": the next write";
        }
    }
}

TEST_F(WriteFaultTest, ASaveRenamedOverDuringTheWriteIsToldAndWrittenAgainOnlyWhenTheUserSaysSo) {
    if (!Fixture::RenameOverAnOpenFileWorks()) {
        GTEST_SKIP() << "this system renames no file over one that is open";
    }
    // The game renames its next save over the file right before the write's
    // first byte (after the last look before it): the change goes into the
    // file replaced. Found after the flush: the user is told, and asked
    // about the file there now, which is written only on 「書き込む」.
    for (const WriteOperation& op : kOperations) {
        for (const bool answer : {true, false}) {
            const std::string where = std::string(op.What) + (answer ? ", write again" : ", stop");
            const QByteArray original = PatternImage(kFileSize);
            const TempSave save(original);
            Prepare(op, save);
            const EditorState before{LoadedSave};
            QByteArray game = original;
            game[5] = static_cast<char>(~game[5]); // an unused header byte: the game's own

            // What the operation makes of the game's file.
            save.Write(game);
            ASSERT_NO_THROW(op.Run(Snapshots())) << where;
            const QByteArray written = save.Read();
            save.Write(original);
            before.PutBack();

            bool renamed = false;
            Seams().FileFault = [&](Op call, const QString& path) {
                if (call == Op::Write && path == save.Path && !renamed) {
                    const QString next = save.Path + QStringLiteral(".new");
                    SystemError error;
                    renamed =
                        WriteFile(next, game) && SystemFile::RenameOver(next, save.Path, error);
                }
                return false;
            };
            int asked = 0;
            std::optional<QString> told;
            ASSERT_NO_THROW(told = op.Run(Snapshots(), [&] {
                ++asked;
                return answer;
            })) << where;
            Seams().FileFault = nullptr;
            ASSERT_TRUE(renamed) << where;
            EXPECT_EQ(asked, 1) << where;
            EXPECT_EQ(told,
                      WrittenIntoReplacedNotice(save.Path, answer ? ReplacedSaveNow::HoldsTheChange
                                                                  : ReplacedSaveNow::NotWritten))
                << where;
            EXPECT_EQ(save.Read(), answer ? written : game) << where;
            EXPECT_EQ(PendingRollbackRecord(save.Path), std::nullopt) << where;
        }
    }
}

TEST_F(WriteFaultTest, AWriteCutOffAfterTheGameSavedDuringTheQuestionComesBackWhole) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "needs fork()";
#else
    // The record holds the file and the length as they are after the
    // question: a write cut off at any write is put back (or kept) at the
    // next load, never set aside.
    for (const WriteOperation& op : kOperations) {
        if (std::string(op.What) == "a save of every field") {
            continue; // a thousand writes, each cut alike: the others show it
        }
        for (const Replacement& r : kReplacements) {
            const std::string what = std::string(op.What) + ", the save " + r.What;
            const QByteArray original = PatternImage(kFileSize);
            const TempSave save(original);
            Prepare(op, save);
            const EditorState before{LoadedSave};
            QByteArray gameFirst = original;
            gameFirst[3] = static_cast<char>(~gameFirst[3]);
            const QByteArray gameAgain = gameFirst + QByteArray(100, '\x3C');
            const auto startOver = [&] {
                save.Write(gameFirst);
                before.PutBack();
            };
            int asked = 0;
            const auto run = [&] {
                op.Run(Snapshots(), [&] {
                    if (++asked == 1) {
                        r.Put(save.Path, gameAgain);
                    }
                    return true;
                });
            };
            startOver();
            const int writes = WritesOf(run) - 1; // the last one clears the record
            const QByteArray done = save.Read();
            ASSERT_NE(done, gameAgain) << what;
            for (int n = 0; n <= writes; ++n) {
                const std::string where = what + ", cut off after write " + std::to_string(n);
                startOver();
                asked = 0;
                ASSERT_TRUE(EndsAfterWrite(n, run)) << where;
                const QStringList setAsideBefore = SetAsideRecords();
                LoadedSave = OpenSave{};
                LoadedSave.Data.SavePath = save.Path;
                ASSERT_NO_THROW(ReadSave(LoadedSave)) << where;
                // (Cut off at its first call, before the question: the game
                // has not saved again.)
                EXPECT_EQ(save.Read(), n == 0 ? gameFirst : n < writes ? gameAgain : done) << where;
                EXPECT_EQ(SetAsideRecords(), setAsideBefore) << where;
                EXPECT_EQ(PendingRollbackRecord(save.Path), std::nullopt) << where;
            }
        }
    }
#endif
}
