// The rollback record of a save: written before the save's first byte and
// cleared after its flush; a save cut off at any write comes back whole at
// the next load; a record that no longer fits the file is set aside; the
// record's own writes fail like any other.
#include "files/RollbackRecord.h"

#include "ChildProcess.h"
#include "FaultPlan.h"
#include "RecordFixture.h"
#include "SaveFixture.h"
#include "SeamsGuard.h"
#include "bytes/ByteOrder.h"
#include "files/Checksum.h"
#include "files/SaveError.h"
#include "save/OpenSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

using namespace Fixture;
using namespace SaveLayout;

namespace {

const QString kRolledBack = RolledBackNotice(RecordedWrite::Save);

class RollbackRecordTest : public RecordFolderTest {
protected:
    // The records that tell of a write, and those set aside. Not counted: a
    // cleared record (empty, or its first 16 bytes zero), which the save's
    // next write reuses, and a temporary name left by a record file that
    // never took its own.
    QStringList Records() const {
        QStringList names = FolderEntries(RecordFolder());
        names.removeIf([](const QString& name) {
            const QByteArray head = ReadFile(QDir(RecordFolder()).filePath(name)).left(16);
            return name.endsWith(QLatin1String(".tmp")) ||
                   (name.endsWith(QLatin1String(".rollback")) && head.count('\0') == head.size());
        });
        return names;
    }
    // Loads the file as the editor does; the notice of the load.
    static QString Load(const TempSave& file) { return RecordFolderTest::Load(file.Path); }
};

} // namespace

TEST_F(RollbackRecordTest, ALoadPutsBackATornWriteAndSetsAsideARecordThatNoLongerFits) {
    // A record of two stretches, and what the file holds when it is loaded.
    const QByteArray original = PatternImage(27000);
    const qint64 at1 = ItemCountField(0);
    const qint64 at2 = PlatoonField(3, kPlatoonName);
    const QByteArray new1("\x01\x02\x03\x04", 4);
    const QByteArray new2(18, 'N');
    struct Case {
        const char* What;
        void (*Change)(QByteArray& file, qint64 at1, qint64 at2);
        bool PutBack; // the load restores the old bytes and says so
        // Why the load leaves the file and moves the record, if it does.
        std::optional<SetAsideReason> SetAside;
    };
    const Case cases[] = {
        {"nothing written yet", [](QByteArray&, qint64, qint64) {}, false, std::nullopt},
        {"the first stretch written",
         [](QByteArray& f, qint64 a, qint64) {
             f.replace(a, 4, QByteArray("\x01\x02\x03\x04", 4));
         },
         true, std::nullopt},
        {"half of the second stretch written",
         [](QByteArray& f, qint64 a, qint64 b) {
             f.replace(a, 4, QByteArray("\x01\x02\x03\x04", 4));
             f.replace(b, 9, QByteArray(9, 'N'));
         },
         true, std::nullopt},
        {"every stretch written",
         [](QByteArray& f, qint64 a, qint64 b) {
             f.replace(a, 4, QByteArray("\x01\x02\x03\x04", 4));
             f.replace(b, 18, QByteArray(18, 'N'));
         },
         false, std::nullopt},
        {"a byte that is neither old nor new",
         [](QByteArray& f, qint64 a, qint64) { f[a + 1] = '\x7F'; }, false,
         SetAsideReason::RewrittenSince},
        {"another length", [](QByteArray& f, qint64, qint64) { f.append('\0'); }, false,
         SetAsideReason::SizeDiffers},
    };
    for (const Case& c : cases) {
        const TempSave file(original);
        LeaveRecord(file.Path, original.size(),
                    {{at1, original.mid(at1, 4), new1}, {at2, original.mid(at2, 18), new2}});
        QByteArray now = original;
        c.Change(now, at1, at2);
        file.Write(now);

        const QString notice = Load(file);
        const bool completed = !c.PutBack && !c.SetAside;
        EXPECT_EQ(file.Read(), c.PutBack ? original : now) << c.What;
        EXPECT_EQ(PendingRollbackRecord(file.Path), std::nullopt) << c.What;
        const QStringList left = Records();
        if (c.SetAside) {
            ASSERT_EQ(left.size(), 1) << c.What;
            EXPECT_TRUE(left.front().endsWith(QLatin1String(".set-aside"))) << c.What;
            const QString aside = QDir(RecordFolder()).filePath(left.front());
            EXPECT_EQ(notice, RecordSetAsideNotice(*c.SetAside, aside)) << c.What;
            QFile::remove(aside);
        } else {
            EXPECT_EQ(left, QStringList()) << c.What;
            EXPECT_EQ(notice, completed ? QString() : kRolledBack) << c.What;
        }
        // What the load read is what the file now holds.
        EXPECT_EQ(EditableImage(LoadedSave.Data).left(kMinFileSize), [&] {
            SaveData d;
            QByteArray bytes = file.Read();
            ParseSaveImage(Bytes(bytes), d);
            return EditableImage(d);
        }()) << c.What;
    }
}

TEST_F(RollbackRecordTest, ADamagedRecordIsSetAsideAndTheFileLeftAlone) {
    const QByteArray original = PatternImage();
    // The record cut short by 1 or 40 bytes, or one byte of its old bytes
    // changed (its checksum no longer fits).
    struct Case {
        int Cut;
        bool Flip;
    };
    for (const Case c : {Case{1, false}, Case{40, false}, Case{0, true}}) {
        const TempSave file(original);
        LeaveRecord(file.Path, original.size(), {{100, original.mid(100, 8), QByteArray(8, 'x')}});
        const QString record = *PendingRollbackRecord(file.Path);
        QByteArray bytes = ReadFile(record);
        bytes.chop(c.Cut);
        if (c.Flip) {
            const qsizetype at = bytes.indexOf(original.mid(100, 8));
            ASSERT_GT(at, 0);
            bytes[at] = static_cast<char>(bytes[at] ^ 1);
        }
        ASSERT_TRUE(WriteFile(record, bytes));
        QByteArray torn = original;
        torn.replace(100, 4, QByteArray(4, 'x'));
        file.Write(torn);

        const QString notice = Load(file);
        EXPECT_EQ(file.Read(), torn) << c.Cut;
        const QStringList left = Records();
        ASSERT_EQ(left.size(), 1) << c.Cut;
        const QString aside = QDir(RecordFolder()).filePath(left.front());
        EXPECT_EQ(notice, RecordSetAsideNotice(SetAsideReason::Unreadable, aside)) << c.Cut;
        QFile::remove(aside);
    }
}

TEST_F(RollbackRecordTest, ARecordOfAnotherHeaderIsSetAsideWhateverItsChecksum) {
    // A whole record whose header is not this program's, its checksum made
    // to fit the bytes under that header: no record, so the save is left
    // alone and the record set aside.
    for (const char* header :
         {"VORMEL-ROLLBACK4", "VORMEL-ROLLBACK3", "VORMEL-ROLLBACK5", "vormel-rollback4"}) {
        const QByteArray original = PatternImage();
        const TempSave file(original);
        const QByteArray torn = TearWrite(file, original, 300, 6, 'z', 2);
        const QString path = *PendingRollbackRecord(file.Path);
        QByteArray record = ReadFile(path);
        record.replace(0, 16, header);
        record.chop(5); // the checksum and the put-back mark
        QByteArray crc(4, '\0');
        WriteU32Le(reinterpret_cast<std::uint8_t*>(crc.data()), Crc32(record));
        record += crc + '\0';
        ASSERT_TRUE(WriteFile(path, record));
        const bool ours = QByteArrayView(header) == "VORMEL-ROLLBACK4";
        EXPECT_EQ(DecodeRecord(record).has_value(), ours) << header;

        const QString notice = Load(file);
        if (ours) {
            EXPECT_EQ(notice, kRolledBack) << header;
            EXPECT_EQ(file.Read(), original) << header;
            EXPECT_EQ(Records(), QStringList()) << header;
            continue;
        }
        EXPECT_EQ(file.Read(), torn) << header;
        const QStringList left = Records();
        ASSERT_EQ(left.size(), 1) << header;
        const QString aside = QDir(RecordFolder()).filePath(left.front());
        EXPECT_EQ(notice, RecordSetAsideNotice(SetAsideReason::Unreadable, aside)) << header;
        QFile::remove(aside);
    }
}

TEST_F(RollbackRecordTest, EveryFileOperationOfTheRecordMayFail) {
    // The save's first record makes the record file (empty, its folder
    // flushed after), then every record is written over it in place; each
    // call of either fails in turn (that the flushes are there at all is for
    // the power-cut test to see, PowerCutTest.cpp). A failure before the
    // save's first byte refuses the save and leaves the file as it was; the
    // clear after the save's flush cannot fail it.
    struct Case {
        const char* What;
        bool RecordFileThere;
    };
    const Case cases[] = {
        {"the save's first record", false}, // created, its folder flushed, its start
                                            // read; written, flushed; cleared
        {"a later record", true},           // opened, its start read; written,
                                            // flushed; cleared
    };
    for (const Case& c : cases) {
        const QByteArray original = PatternImage(27000);
        const TempSave file(original);
        const auto startOver = [&] {
            file.Write(original);
            LoadImage(LoadedSave, file);
            QDir(RecordFolder()).removeRecursively();
            if (c.RecordFileThere) {
                RenamePlatoon(LoadedSave.Data, 1, QStringLiteral("前の名前"));
                WriteSave(LoadedSave);
                file.Write(original);
                LoadImage(LoadedSave, file);
            }
            EditEachTable(LoadedSave.Data);
        };
        startOver();
        std::vector<FileIo::Operation> calls;
        {
            FaultPlan count(0, false, Files::Records);
            WriteSave(LoadedSave);
            calls = count.Calls;
        }
        const QByteArray saved = file.Read();

        for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
            const std::string where = std::string(c.What) + ", record call " + std::to_string(n) +
                                      " (" + OpName(calls[n - 1]) + ") fails";
            startOver();
            const SaveData edited = LoadedSave.Data;
            const bool clear = n == static_cast<int>(calls.size());
            QString message;
            QString failedFile;
            FileIo::Operation failedCall{};
            {
                FaultPlan fault(n, false, Files::Records);
                try {
                    WriteSave(LoadedSave);
                    EXPECT_TRUE(clear) << where << ": no error";
                } catch (const SaveFileError& e) {
                    message = e.Message;
                    EXPECT_FALSE(clear) << where << ": " << message.toStdString();
                }
                failedFile = fault.Paths[n - 1];
                failedCall = fault.Calls[n - 1];
            }
            if (clear) {
                // Saved, with the record left whole: the next load keeps the
                // new bytes and clears it.
                EXPECT_EQ(file.Read(), saved) << where;
                EXPECT_EQ(Load(file), QString()) << where;
                EXPECT_EQ(file.Read(), saved) << where;
                EXPECT_EQ(Records(), QStringList()) << where;
                continue;
            }
            EXPECT_EQ(message, WriteFailedMessage(WriteFailure::Untouched,
                                                  RecordNotMadeMessage(InjectedFailureMessage(
                                                      failedFile, failedCall)),
                                                  kSaveWords))
                << where;
            EXPECT_EQ(file.Read(), original) << where;
            EXPECT_EQ(Records(), QStringList()) << where << ": a record was left";
            EXPECT_EQ(EditableImage(LoadedSave.Data), EditableImage(edited)) << where;
            ASSERT_NO_THROW(WriteSave(LoadedSave)) << where << ": the retry failed";
            EXPECT_EQ(file.Read(), saved) << where;
        }
    }
}

TEST_F(RollbackRecordTest, ARecordWrittenOverALongerOneIsReadAsItself) {
    // A save of many fields leaves a long record file; a later, short record
    // written over it is followed by the long one's last bytes, which a load
    // must not read as part of it.
    const QByteArray original = PatternImage(27000);
    const TempSave file(original);
    LoadImage(LoadedSave, file);
    EditEachTable(LoadedSave.Data);
    WriteSave(LoadedSave);
    const QString record = RecordPath(file.Path);
    const qint64 longRecord = ReadFile(record).size();
    file.Write(original);

    const QByteArray torn = TearWrite(file, original, 300, 6, 'z', 2);
    ASSERT_EQ(ReadFile(record).size(), longRecord); // written in place, not cut
    EXPECT_EQ(Load(file), kRolledBack);
    EXPECT_EQ(file.Read(), original);
    EXPECT_NE(torn, original);
    EXPECT_EQ(Records(), QStringList());
    EXPECT_EQ(FolderEntries(RecordFolder()), QStringList{QFileInfo(record).fileName()});
}

TEST_F(RollbackRecordTest, AFailedWriteTellsWhetherAnyByteChanged) {
    // The backup cannot be made, and the save fails at its first write (not
    // a byte changed) or at its flush (every stretch written, then put back).
    // Only a save that changed the file says it wrote without a backup.
    struct Case {
        const char* What;
        FileIo::Operation Fails;
        bool Wrote;
    };
    const Case cases[] = {{"the first write", FileIo::Operation::Write, false},
                          {"the flush", FileIo::Operation::Flush, true}};
    for (const Case& c : cases) {
        const QByteArray original = PatternImage(27000);
        const TempSave file(original);
        LoadImage(LoadedSave, file);
        EditEachTable(LoadedSave.Data);
        bool failed = false; // only the first such call of the save fails
        QString backup;      // the backup's first call, which fails
        Seams().FileFault = [&](FileIo::Operation op, const QString& path) {
            const bool fails = path == file.Path && op == c.Fails && !failed;
            failed = failed || fails;
            if (KindOf(path) == Files::Backups && backup.isEmpty()) {
                backup = path;
            }
            return KindOf(path) == Files::Backups || fails;
        };
        QString message;
        try {
            WriteSave(LoadedSave);
            ADD_FAILURE() << c.What << ": no error";
        } catch (const SaveFileError& e) {
            message = e.Message;
        }
        Seams().FileFault = nullptr;
        EXPECT_EQ(file.Read(), original) << c.What;
        const QString noBackup = BackupNotMadeWarning(
            file.Path, FileErrorMessage(backup, FileAction::Create, InjectedFaultReason()),
            BackupFolder());
        EXPECT_EQ(message,
                  WriteFailedMessage(c.Wrote ? WriteFailure::PutBack : WriteFailure::Untouched,
                                     InjectedFailureMessage(file.Path, c.Fails), kSaveWords,
                                     c.Wrote ? std::optional(noBackup) : std::nullopt))
            << c.What;
        EXPECT_EQ(PendingRollbackRecord(file.Path), std::nullopt) << c.What;
    }
}

TEST_F(RollbackRecordTest, AWriteWhoseBytesPutBackCannotBeFlushedKeepsItsRecord) {
    // The save's flush fails after its stretches are written: the old bytes
    // go back, and the record may go only once they are on the disk. Where
    // that flush fails as well, the record stays, the message says the file
    // may have changed, and the next load settles the file from the record.
    const QByteArray original = PatternImage(27000);
    const TempSave file(original);
    LoadImage(LoadedSave, file);
    EditEachTable(LoadedSave.Data);
    QString message;
    {
        const FaultPlan flushes(FileIo::Operation::Flush, 1, true); // every flush of the save
        try {
            WriteSave(LoadedSave);
            ADD_FAILURE() << "no error";
        } catch (const SaveFileError& e) {
            message = e.Message;
        }
        EXPECT_EQ(flushes.Failures, 2); // the write's flush, and that of the bytes put back
    }
    EXPECT_EQ(message,
              WriteFailedMessage(WriteFailure::MaybeChanged,
                                 InjectedFailureMessage(file.Path, FileIo::Operation::Flush),
                                 kSaveWords));
    EXPECT_TRUE(PendingRollbackRecord(file.Path).has_value());
    EXPECT_EQ(Load(file), QString()); // the old bytes are back already: flushed, nothing to tell
    EXPECT_EQ(file.Read(), original);
    EXPECT_EQ(PendingRollbackRecord(file.Path), std::nullopt);
}

TEST_F(RollbackRecordTest, ALoadThatCannotPutTheBytesBackKeepsTheRecordForTheNext) {
    const QByteArray original = PatternImage();
    const TempSave file(original);
    const QByteArray torn = TearWrite(file, original, 300, 6, 'z', 2);

    for (const FileIo::Operation op : {FileIo::Operation::Write, FileIo::Operation::Flush}) {
        LoadedSave = OpenSave{};
        LoadedSave.Data.SavePath = file.Path;
        LoadedSave.Data.ItemCounts[0] = 77;
        Seams().FileFault = [&](FileIo::Operation asked, const QString& path) {
            return asked == op && path == file.Path;
        };
        try {
            ReadSave(LoadedSave);
            ADD_FAILURE() << OpName(op) << ": no error";
        } catch (const SaveFileError& e) {
            EXPECT_EQ(e.Message,
                      RecordNotPutBackMessage(InjectedFailureMessage(file.Path, op),
                                              RecordPath(file.Path), RecordedWrite::Save))
                << OpName(op);
        }
        Seams().FileFault = nullptr;
        EXPECT_EQ(LoadedSave.Data.ItemCounts[0], 77) << OpName(op);
        EXPECT_TRUE(PendingRollbackRecord(file.Path).has_value()) << OpName(op);
    }
    // The failed flush had put the old bytes back in the system's cache: the
    // load flushes them, clears the record, and tells what the failed one
    // promised to do.
    EXPECT_EQ(Load(file), kRolledBack);
    EXPECT_EQ(file.Read(), original);
    EXPECT_EQ(Records(), QStringList());
}

TEST_F(RollbackRecordTest, ALoadKilledWhilePuttingBytesBackIsToldByTheNext) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "needs fork()";
#else
    // A load puts a torn save's old bytes back: it marks its record, writes
    // them, flushes the save and clears the record. Killed after any of its
    // writes (after the last of the save's, a record is left whose every
    // stretch holds its old bytes), the next load finishes the work and
    // still says that the save was put back.
    const QByteArray original = PatternImage();
    const auto tear = [&](const TempSave& file) { TearWrite(file, original, 300, 6, 'z', 2); };
    const int writes = [&] {
        const TempSave file(original);
        tear(file);
        return WritesOf([&] { Load(file); }) - 1; // the last one clears the record
    }();
    ASSERT_GE(writes, 2); // the mark, the save's stretch
    for (int n = 0; n <= writes; ++n) {
        const TempSave file(original);
        tear(file);
        ASSERT_TRUE(EndsAfterWrite(n, [&] { Load(file); })) << n;
        EXPECT_EQ(Load(file), kRolledBack) << n;
        EXPECT_EQ(file.Read(), original) << n;
        EXPECT_EQ(Records(), QStringList()) << n;
    }
#endif
}
