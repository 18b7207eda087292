/*
 * Checks that a scenario change puts the right snapshot bytes into a save, and that a capture
 * takes the same bytes out again. Most tests write a patterned save and a numbered snapshot to
 * temporary folders, run the real operation, and compare the resulting file with an image built by
 * hand, so a stray write shows up as well as a missing one. The tests share the namespace-scope
 * LoadedSave, which must describe the save on disk before a change is applied; a capture works
 * from the paths it is given. Failure tests also compare folder listings, the old contents and the
 * exact message, then repeat the operation without the fault.
 */
#include "scenario/ScenarioChange.h"

#include "FaultPlan.h"
#include "SaveFixture.h"
#include "ScenarioFixture.h"
#include "SeamsGuard.h"
#include "catalogues/ScenarioCatalogue.h"
#include "files/Backup.h"
#include "files/BinaryFile.h"
#include "files/SaveError.h"
#include "save/OpenSave.h"
#include "scenario/ScenarioSnapshot.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The save these tests have open, as the editor would have it.
OpenSave LoadedSave;

} // namespace

using namespace Fixture;

namespace {

// The save with the snapshot's regions in place and the header written.
QByteArray WithRegions(QByteArray save, const QByteArray& snapshot, std::uint8_t code,
                       std::uint8_t turns) {
    // Region A takes snapshot bytes 0 to 4575 and fills save offsets 13811 to 18386, both ends
    // included.
    for (qsizetype k = 0; k <= 4575; ++k) {
        save[13811 + k] = snapshot[k];
    }
    // Region B starts at snapshot byte 4575 again, the byte region A ended on. The regions hold
    // 4576 and 4640 bytes, yet the snapshot needs only 4576 + 4640 - 1 = 9215. Starting at 4576
    // would shift the whole region by one and read past the end of a 9215-byte snapshot at k =
    // 4639.
    for (qsizetype k = 0; k <= 4639; ++k) {
        save[22066 + k] = snapshot[4575 + k];
    }
    // Offsets 0 and 1 lie outside both regions, so the snapshot cannot supply them; the caller
    // states which code and turn count it expects.
    WriteU8(save, 0, code);
    WriteU8(save, 1, turns);
    return save;
}

// GoogleTest builds a new fixture object for each test, so the snapshot folder starts empty every
// time and goes away with the object. LoadedSave is not a member and gets no such renewal.
class ScenarioChangeTest : public ::testing::Test {
protected:
    SeamsGuard SeamsAsFound; // the fault seam goes back unset after each test

    // LoadedSave outlives the fixture. Without this reset a test would start with the path, edits
    // and backup state the previous one left. It runs once per test, not once per case inside a
    // test's loop.
    void SetUp() override { LoadedSave = OpenSave{}; }

    QString SnapshotPath(const QString& name) const { return Snapshots.filePath(name); }
    QDir Folder() const { return QDir(Snapshots.path()); }

    QTemporaryDir Snapshots;
};

} // namespace

// The file name has to come from the catalogue entry, not from the code: code 19 uses C18.BaK,
// while code 28 uses C28.BaK. The 9300-byte case shows that bytes from 9215 on are ignored, since
// WithRegions reads no further than byte 9214.
TEST_F(ScenarioChangeTest, CopiesTheEntrysSnapshotAndWritesCodeAndTurnCountZero) {
    struct Case {
        std::uint8_t Code;
        QString File;     // the snapshot the entry names
        qsizetype Length; // a longer snapshot reads the same
    };
    const Case cases[] = {
        {19, QStringLiteral("C18.BaK"), 9215},
        {28, QStringLiteral("C28.BaK"), 9215},
        {2, QStringLiteral("C02.BaK"), 9300},
    };
    // Decoys: files a wrong lookup would pick.
    EXPECT_TRUE(WriteFile(SnapshotPath(QStringLiteral("C19.BaK")), SnapshotImage(99)));
    // Code 19 reads the file numbered one lower. The same rule applied to code 2 would pick this
    // file instead of C02.BaK, and its different contents would make the comparison fail.
    EXPECT_TRUE(WriteFile(SnapshotPath(QStringLiteral("C01.BaK")), SnapshotImage(98)));
    for (const Case& c : cases) {
        const QByteArray original = PatternImage();
        const TempSave save(original);
        LoadImage(LoadedSave, save);
        const QByteArray snapshot = SnapshotImage(c.Code, c.Length);
        EXPECT_TRUE(WriteFile(SnapshotPath(c.File), snapshot));

        ChangeScenario(LoadedSave, Entry(c.Code), Folder());

        // Read back from disk, so the checks below cover what was really written and not only what
        // LoadedSave says.
        const QByteArray file = save.Read();
        // Only regions A and B and offsets 0 and 1 differ.
        EXPECT_EQ(file, WithRegions(original, snapshot, c.Code, 0)) << int(c.Code);
        // The edges of both regions, and the shared snapshot byte at both ends.
        EXPECT_EQ(file[13810], original[13810]);
        EXPECT_EQ(file[13811], snapshot[0]);
        EXPECT_EQ(file[18385], snapshot[4574]);
        EXPECT_EQ(file[18386], snapshot[4575]);
        EXPECT_EQ(file[18387], original[18387]);
        EXPECT_EQ(file[22065], original[22065]);
        EXPECT_EQ(file[22066], snapshot[4575]);
        EXPECT_EQ(file[26705], snapshot[9214]);
        EXPECT_EQ(file[26706], original[26706]);
        EXPECT_EQ(LoadedSave.Data.ScenarioCode, c.Code);
        EXPECT_EQ(LoadedSave.Data.TurnsElapsed, 0);
    }
}

// These codes differ from the others in two ways: the turn count becomes 1 instead of 0, and
// position fields outside the two regions are rewritten in every fleet and platoon row, empty
// slots included.
TEST_F(ScenarioChangeTest, ScenariosWithAStartPositionPlaceEveryFleetAndPlatoon) {
    struct Case {
        std::uint8_t Code;
        QString File;
        std::int16_t X;
        std::int16_t Y;
    };
    const Case cases[] = {
        {1, QStringLiteral("C01.BaK"), 17, 36},  {40, QStringLiteral("C40.BaK"), 16, 42},
        {41, QStringLiteral("C41.BaK"), 7, 17},  {42, QStringLiteral("C42.BaK"), 10, 47},
        {43, QStringLiteral("C43.BaK"), 50, 51},
    };
    for (const Case& c : cases) {
        QByteArray original = PatternImage();
        // Both marks go into the image before TempSave writes it, so the change meets them on
        // disk. Row 5 has 255 at offset 9235 + 260 + 11 = 9506, and fleet 15 has -1 in its first
        // word at 12355 + 780 = 13135.
        WriteU8(original, 9235 + 52 * 5 + 11, 255); // an empty platoon slot
        WriteS16Le(original, 12355 + 52 * 15, -1);  // an empty fleet slot
        const TempSave save(original);
        LoadImage(LoadedSave, save);
        const QByteArray snapshot = SnapshotImage(c.Code);
        EXPECT_TRUE(WriteFile(SnapshotPath(c.File), snapshot));

        ChangeScenario(LoadedSave, Entry(c.Code), Folder());

        QByteArray expected = WithRegions(original, snapshot, c.Code, 1);
        // All 20 rows are placed without looking at the first word, so the empty fleet 15 also
        // gets the position and the 17, while its -1 stays as it was.
        for (int k = 0; k < 20; ++k) {
            WriteS16Le(expected, 12355 + 52 * k + 2, c.X);
            WriteS16Le(expected, 12355 + 52 * k + 4, c.Y);
            WriteS16Le(expected, 12355 + 52 * k + 18, 17);
        }
        // Byte 10 of each row takes the value of byte 11, read from the original image. For row 5
        // that copies 255 from offset 9506 to 9505. Rows 60 to 69 are the same bytes as fleets 0
        // to 9, because 9235 + 52 * 60 = 12355; they receive the same X and Y from both loops.
        for (int i = 0; i < 70; ++i) {
            WriteS16Le(expected, 9235 + 52 * i + 2, c.X);
            WriteS16Le(expected, 9235 + 52 * i + 4, c.Y);
            WriteU8(expected, 9235 + 52 * i + 10, ReadU8(original, 9235 + 52 * i + 11));
        }
        const QByteArray file = save.Read();
        EXPECT_EQ(file, expected) << int(c.Code);
        // States the empty slot's result as a plain number, so it does not rest on the loop that
        // built the expected image.
        EXPECT_EQ(ReadU8(file, 9235 + 52 * 5 + 10), 255);
        EXPECT_EQ(ReadU8(file, 1), 1);
        EXPECT_EQ(LoadedSave.Data.ScenarioCode, c.Code);
        EXPECT_EQ(LoadedSave.Data.TurnsElapsed, 1);
    }
}

// On a file system that tells letter case apart, opening the catalogue's spelling directly would
// not find c05.bak, so the lookup has to compare names without regard to case.
TEST_F(ScenarioChangeTest, FindsASnapshotWhoseNameDiffersInLetterCase) {
    const QByteArray original = PatternImage();
    const TempSave save(original);
    LoadImage(LoadedSave, save);
    const QByteArray snapshot = SnapshotImage(5);
    EXPECT_TRUE(WriteFile(SnapshotPath(QStringLiteral("c05.bak")), snapshot));
    ChangeScenario(LoadedSave, Entry(5), Folder());
    EXPECT_EQ(save.Read(), WithRegions(original, snapshot, 5, 0));
}

// The second change starts from a file that already holds the first one's result. Fields derived
// from other save bytes must therefore come from bytes the change leaves alone, as byte 10 of a
// row does from byte 11; otherwise the values would drift with each run.
TEST_F(ScenarioChangeTest, ApplyingTwiceGivesTheSameFileAsOnce) {
    for (const std::uint8_t code : {std::uint8_t(1), std::uint8_t(2)}) {
        const TempSave save(PatternImage());
        LoadImage(LoadedSave, save);
        PutSnapshot(Folder(), code);
        ChangeScenario(LoadedSave, Entry(code), Folder());
        const QByteArray once = save.Read();
        ChangeScenario(LoadedSave, Entry(code), Folder());
        EXPECT_EQ(save.Read(), once) << int(code);
    }
}

// Runs one code with a start position and one without, since they write different sets of fields.
// The first part compares memory with a fresh parse of the file; the second makes edits before the
// change and follows them into the next save.
TEST_F(ScenarioChangeTest, LoadedSaveFollowsEveryFieldTheChangeWroteAndKeepsEdits) {
    for (const std::uint8_t code : {std::uint8_t(1), std::uint8_t(2)}) {
        const TempSave save(PatternImage());
        LoadImage(LoadedSave, save);
        PutSnapshot(Folder(), code);
        ChangeScenario(LoadedSave, Entry(code), Folder());

        // Every member matches the file as it now is.
        QByteArray file = save.Read();
        SaveData fresh;
        ParseSaveImage(Bytes(file), fresh);
        EXPECT_EQ(LoadedSave.Data.ScenarioCode, fresh.ScenarioCode);
        EXPECT_EQ(LoadedSave.Data.TurnsElapsed, fresh.TurnsElapsed);
        EXPECT_EQ(LoadedSave.Data.Ms.PlatoonNo, fresh.Ms.PlatoonNo);
        EXPECT_EQ(LoadedSave.Data.Platoon.X, fresh.Platoon.X);
        EXPECT_EQ(LoadedSave.Data.Platoon.Y, fresh.Platoon.Y);
        EXPECT_EQ(LoadedSave.Data.Platoon.BoardedShip, fresh.Platoon.BoardedShip);
        EXPECT_EQ(LoadedSave.Data.Platoon.Status, fresh.Platoon.Status);
        EXPECT_EQ(LoadedSave.Data.Fleet.X, fresh.Fleet.X);
        EXPECT_EQ(LoadedSave.Data.Fleet.Y, fresh.Fleet.Y);
        EXPECT_EQ(LoadedSave.Data.Fleet.Status, fresh.Fleet.Status);

        // So a save right after the change writes nothing stale.
        WriteSave(LoadedSave);
        // A member the change had written to the file but not to LoadedSave would be written back
        // here with its old value, and the files would differ.
        EXPECT_EQ(save.Read(), file) << int(code);
    }

    // Unsaved edits survive the change and reach the file with the next save.
    const TempSave save(PatternImage());
    LoadImage(LoadedSave, save);
    // The three edits belong to fields outside the regions and the header, so the change has no
    // reason to overwrite them on disk or in memory.
    LoadedSave.Data.Ms.Ap[0] = 1234;
    LoadedSave.Data.ItemCounts[2] = 77;
    ASSERT_TRUE(RenameFleet(LoadedSave.Data, 4, QStringLiteral("新艦隊")).empty());
    ChangeScenario(LoadedSave, Entry(1), Folder());
    EXPECT_EQ(LoadedSave.Data.Ms.Ap[0], 1234);
    EXPECT_EQ(LoadedSave.Data.ItemCounts[2], 77);
    // Fleet 4 is row 64 of the platoon arrays: the fleet rows begin (12355 - 9235) / 52 = 60 rows
    // after the first platoon row.
    EXPECT_EQ(LoadedSave.Data.Platoon.Name[64].Text().trimmed(), QStringLiteral("新艦隊"));
    // Taken after the change but before the save, so the expected image below differs from it by
    // the three edits alone.
    const QByteArray changed = save.Read();
    WriteSave(LoadedSave);
    QByteArray expected = changed;
    // Ap[0] sits at 18391, just past region A's last byte at 18386. The item counts are two bytes
    // each, so ItemCounts[2] is 4 bytes into its table, at 26823 and beyond region B.
    WriteS16Le(expected, 18385 + 6, 1234);
    WriteS16Le(expected, 26819 + 4, 77);
    PutName(expected, 12355 + 52 * 4 + 20, QStringLiteral("新艦隊"));
    EXPECT_EQ(save.Read(), expected);
}

TEST_F(ScenarioChangeTest, AMissingOrShortFileChangesNothingAndCreatesNothing) {
    struct Case {
        const char* What;
        qsizetype SaveLength;     // 0: no save file
        qsizetype SnapshotLength; // 0: no snapshot file
        bool SnapshotIsFolder;
        QString (*Cause)(const QString& save, const QString& snapshot); // of the message
    };
    // The short cases are one byte under each limit: 26828 of the 26829 bytes a save needs, and
    // 9214 of the 9215 a snapshot needs. A folder with the snapshot's name is reported as a
    // missing file.
    const Case cases[] = {
        {"missing snapshot", 26829, 0, false,
         [](const QString&, const QString& s) {
             return MissingFileMessage(FileRole::Snapshot, s);
         }},
        {"short snapshot", 26829, 9214, false,
         [](const QString&, const QString& s) {
             return TooShortMessage(FileRole::Snapshot, s, 9214, kSnapshotSize);
         }},
        {"snapshot is a folder", 26829, 0, true,
         [](const QString&, const QString& s) {
             return MissingFileMessage(FileRole::Snapshot, s);
         }},
        {"missing save", 0, 9215, false,
         [](const QString& v, const QString&) { return MissingFileMessage(FileRole::Save, v); }},
        {"short save", 26828, 9215, false,
         [](const QString& v, const QString&) { return TooShortForSaveMessage(v, 26828); }},
    };
    for (const Case& c : cases) {
        // A folder of its own for each case; a file left from an earlier case could otherwise
        // stand in for the one that should be missing.
        QTemporaryDir folder;
        const QString savePath = folder.filePath(QStringLiteral("Save01.fts"));
        const QString snapshotPath = folder.filePath(QStringLiteral("C28.BaK"));
        const QByteArray original = PatternImage(c.SaveLength);
        if (c.SaveLength > 0) {
            EXPECT_TRUE(WriteFile(savePath, original));
        }
        const QByteArray snapshot = SnapshotImage(28, c.SnapshotLength);
        if (c.SnapshotLength > 0) {
            EXPECT_TRUE(WriteFile(snapshotPath, snapshot));
        }
        if (c.SnapshotIsFolder) {
            QDir(folder.path()).mkdir(QStringLiteral("C28.BaK"));
        }
        // The path is set by hand and the save is not loaded, because some cases have no save, or
        // one too short to load. The code and turn count are set again in every round, as values
        // the change must leave alone.
        LoadedSave.Data.SavePath = savePath;
        LoadedSave.Data.ScenarioCode = 7;
        LoadedSave.Data.TurnsElapsed = 3;
        const QStringList entries = FolderEntries(folder.path());

        try {
            ChangeScenario(LoadedSave, Entry(28), QDir(folder.path()));
            ADD_FAILURE() << c.What << ": no error";
        } catch (const SaveFileError& e) {
            // Compares the whole text: the cause has to name the right file, and the wrapper has
            // to say that the save was not touched.
            EXPECT_EQ(e.Message,
                      WriteFailedMessage(WriteFailure::Untouched, c.Cause(savePath, snapshotPath),
                                         kScenarioChangeWords))
                << c.What;
        }
        EXPECT_EQ(FolderEntries(folder.path()), entries) << c.What;
        if (c.SaveLength > 0) {
            EXPECT_EQ(ReadFile(savePath), original) << c.What;
        }
        if (c.SnapshotLength > 0) {
            EXPECT_EQ(ReadFile(snapshotPath), snapshot) << c.What;
        }
        EXPECT_EQ(LoadedSave.Data.ScenarioCode, 7) << c.What;
        EXPECT_EQ(LoadedSave.Data.TurnsElapsed, 3) << c.What;
    }
}

// Counts on the order of the steps: the fault-free result is recorded first, then the file and
// LoadedSave.Data are put back so that every failing run starts from the same state.
// LoadedSave.Known is not put back.
TEST_F(ScenarioChangeTest, AFileErrorLeavesTheSaveAsItWasAndARetrySucceeds) {
    using Op = FileIo::Operation;
    for (const std::uint8_t code : {std::uint8_t(1), std::uint8_t(2)}) {
        const QByteArray original = PatternImage();
        const TempSave save(original);
        LoadImage(LoadedSave, save);
        const SaveData loaded = LoadedSave.Data;
        PutSnapshot(Folder(), code);
        // What a change without a fault gives.
        ChangeScenario(LoadedSave, Entry(code), Folder());
        const QByteArray changed = save.Read();
        save.Write(original);
        LoadedSave.Data = loaded;

        // Fail the nth operation of each kind, for every n that occurs.
        for (const Op op : {Op::Open, Op::Read, Op::Write, Op::Flush}) {
            // The loop has no fixed end because the number of calls is not written down here. If
            // an operation of this kind occurs three times, failAt 1 to 3 fail and failAt 4 meets
            // no fault, which ends the loop.
            for (int failAt = 1;; ++failAt) {
                // The backup and the record have tests of their own.
                const auto [failed, message, failedPath] = RunFailing(
                    op, failAt, [&] { ChangeScenario(LoadedSave, Entry(code), Folder()); });
                if (!failed) {
                    // Without a fault the change went through, so its result is checked, and the
                    // file and the data are restored before the next kind of operation.
                    EXPECT_EQ(save.Read(), changed);
                    save.Write(original);
                    LoadedSave.Data = loaded;
                    break;
                }
                const auto where = QStringLiteral("code %1, operation %2, call %3")
                                       .arg(code)
                                       .arg(static_cast<int>(op))
                                       .arg(failAt)
                                       .toStdString();
                // The expected cause is built from the path whose operation failed, as the fault
                // may hit the snapshot or the save.
                EXPECT_EQ(message, WriteFailedMessage(WriteFailure::Untouched,
                                                      InjectedFailureMessage(failedPath, op),
                                                      kScenarioChangeWords))
                    << where;
                EXPECT_EQ(save.Read(), original) << where;
                EXPECT_EQ(LoadedSave.Data.ScenarioCode, loaded.ScenarioCode) << where;
                EXPECT_EQ(LoadedSave.Data.TurnsElapsed, loaded.TurnsElapsed) << where;
                EXPECT_EQ(LoadedSave.Data.Ms.PlatoonNo, loaded.Ms.PlatoonNo) << where;
                EXPECT_EQ(LoadedSave.Data.Platoon.X, loaded.Platoon.X) << where;
                EXPECT_EQ(LoadedSave.Data.Fleet.Status, loaded.Fleet.Status) << where;
                // Puts the file back even if a check above failed, so one broken case does not
                // upset the next.
                save.Write(original);
            }
        }

        // When every write fails, not one byte changed, and the message says
        // so (putting back that fails too has its own tests).
        {
            // Fails the first write and all later ones. Nothing has reached the save when the
            // first one fails, so there is nothing to put back and the message is still the
            // untouched one. The plan has to stay in this block: the retry below must run after it
            // is gone.
            const FaultPlan everyWrite(Op::Write, 1, true);
            try {
                ChangeScenario(LoadedSave, Entry(code), Folder());
                ADD_FAILURE() << "no error";
            } catch (const SaveFileError& e) {
                EXPECT_EQ(e.Message,
                          WriteFailedMessage(WriteFailure::Untouched,
                                             InjectedFailureMessage(save.Path, Op::Write),
                                             kScenarioChangeWords));
            }
        }

        // The retry without a fault succeeds.
        EXPECT_EQ(save.Read(), original);
        // Runs on LoadedSave just as the failed change left it; a failure that had altered it
        // could spoil this retry.
        ChangeScenario(LoadedSave, Entry(code), Folder());
        EXPECT_EQ(save.Read(), changed);
        EXPECT_EQ(LoadedSave.Data.ScenarioCode, code);
    }
}

// The last byte of region A and the first of region B share snapshot byte 4575, so a capture can
// keep only one of them. The source holds 0x11 at 18386 and 0x22 at 22066, and the snapshot must
// hold 0x22.
TEST_F(ScenarioChangeTest, CaptureRecordsRegionBsFirstByteAtTheSharedOffset) {
    QByteArray source = PatternImage();
    WriteU8(source, 18386, 0x11);
    WriteU8(source, 22066, 0x22);
    const TempSave save(source);
    // A path and code that do not belong to the source show that a capture neither uses nor
    // changes the open save.
    LoadedSave.Data.SavePath = QStringLiteral("elsewhere");
    LoadedSave.Data.ScenarioCode = 9;
    const QString path = SnapshotPath(QStringLiteral("C42.BaK"));

    CaptureSnapshot(save.Path, path);

    const QByteArray snapshot = ReadFile(path);
    ASSERT_EQ(snapshot.size(), 9215);
    EXPECT_EQ(snapshot.left(4575), source.mid(13811, 4575));
    EXPECT_EQ(ReadU8(snapshot, 4575), 0x22);
    // The rest of region B: 4639 bytes from 22067 to 26705, landing at snapshot bytes 4576 to
    // 9214.
    EXPECT_EQ(snapshot.mid(4576), source.mid(22067, 4639));
    EXPECT_EQ(save.Read(), source);
    EXPECT_EQ(LoadedSave.Data.SavePath, QStringLiteral("elsewhere"));
    EXPECT_EQ(LoadedSave.Data.ScenarioCode, 9);
}

TEST_F(ScenarioChangeTest, CaptureThenApplyRestoresBothRegionsExceptOffset18386) {
    const QByteArray original = PatternImage();
    const TempSave save(original);
    CaptureSnapshot(save.Path, SnapshotPath(QStringLiteral("C05.BaK")));

    QByteArray played = original;
    // Overwrites both regions and the gap between them, so any byte that returns to its original
    // value must have come from the snapshot.
    for (qsizetype i = 13811; i <= 26705; ++i) {
        played[i] = '\xEE';
    }
    save.Write(played);
    LoadImage(LoadedSave, save);
    ChangeScenario(LoadedSave, Entry(5), Folder());

    const QByteArray file = save.Read();
    QByteArray expected = original;
    for (qsizetype i = 18387; i < 22066; ++i) {
        expected[i] = '\xEE'; // between the regions: not part of the snapshot
    }
    // Offset 18386 does not get its own old byte back: the shared snapshot byte was captured from
    // 22066.
    expected[18386] = original[22066];
    // Compares only 13811 to 26705, because the change also writes the header at offsets 0 and 1.
    EXPECT_EQ(file.mid(13811, 26706 - 13811), expected.mid(13811, 26706 - 13811));
}

TEST_F(ScenarioChangeTest, CaptureReplacesALongerSnapshotWhole) {
    const TempSave save(PatternImage());
    const QString path = SnapshotPath(QStringLiteral("C42.BaK"));
    // Writing 9215 bytes over this file without cutting it would leave its size at 12000.
    EXPECT_TRUE(WriteFile(path, QByteArray(12000, 'x')));
    CaptureSnapshot(save.Path, path);
    EXPECT_EQ(ReadFile(path).size(), 9215);
    EXPECT_EQ(ReadU8(ReadFile(path), 9214), ReadU8(PatternImage(), 26705));
}

TEST_F(ScenarioChangeTest, CaptureFromAMissingOrShortSourceWritesNoFile) {
    // Length 0 stands for no source file at all; 26705 is one byte short of region B's end. A
    // capture needs 26706 bytes, fewer than the 26829 a save needs for a change.
    for (const qsizetype length : {qsizetype(0), qsizetype(26705)}) {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("S042.fts"));
        if (length > 0) {
            EXPECT_TRUE(WriteFile(source, PatternImage(length)));
        }
        const QString fresh = folder.filePath(QStringLiteral("C42.BaK"));
        const QString existing = folder.filePath(QStringLiteral("C41.BaK"));
        EXPECT_TRUE(WriteFile(existing, QByteArray("old")));
        const QStringList entries = FolderEntries(folder.path());
        // Tries a target that does not exist and one that does: the first must not appear, and the
        // second must keep its contents.
        for (const QString& snapshot : {fresh, existing}) {
            try {
                CaptureSnapshot(source, snapshot);
                ADD_FAILURE() << "no error for length " << length;
            } catch (const SaveFileError& e) {
                EXPECT_TRUE(e.Message.contains(QDir::toNativeSeparators(source))) << e.what();
            }
        }
        EXPECT_EQ(FolderEntries(folder.path()), entries);
        EXPECT_EQ(ReadFile(existing), QByteArray("old"));
    }
    // A source of exactly 26706 bytes holds both regions.
    const TempSave save(PatternImage(26706));
    CaptureSnapshot(save.Path, SnapshotPath(QStringLiteral("C42.BaK")));
    EXPECT_EQ(ReadFile(SnapshotPath(QStringLiteral("C42.BaK"))).size(), 9215);
}

TEST_F(ScenarioChangeTest, AFailedCaptureLeavesTheOldSnapshotAndNoOtherFile) {
    using Op = FileIo::Operation;
    const QByteArray source = PatternImage();
    const TempSave save(source);
    const QString path = SnapshotPath(QStringLiteral("C42.BaK"));
    const QByteArray old = SnapshotImage(1, 9300);
    EXPECT_TRUE(WriteFile(path, old));
    // Listed with the old snapshot in place, so a temporary file left by a failed capture would
    // show as an extra entry.
    const QStringList entries = FolderEntries(Snapshots.path());

    for (const Op op : {Op::Open, Op::Read, Op::Write, Op::Flush}) {
        for (int failAt = 1;; ++failAt) {
            // The backup has tests of its own; a capture makes no record.
            const auto [failed, message, failedPath] =
                RunFailing(op, failAt, [&] { CaptureSnapshot(save.Path, path); });
            if (!failed) {
                // The run without a fault replaced the old snapshot, so it is written again for
                // the next kind of operation. Failed runs need no such step, as they must leave it
                // alone.
                EXPECT_TRUE(WriteFile(path, old));
                break;
            }
            const auto where = QStringLiteral("operation %1, call %2")
                                   .arg(static_cast<int>(op))
                                   .arg(failAt)
                                   .toStdString();
            EXPECT_FALSE(message.isEmpty()) << where;
            EXPECT_EQ(ReadFile(path), old) << where;
            EXPECT_EQ(FolderEntries(Snapshots.path()), entries) << where;
            EXPECT_EQ(save.Read(), source) << where;
        }
    }

    // A snapshot in a folder that does not exist: a message, no file.
    const QString nowhere = Snapshots.filePath(QStringLiteral("no-such-folder/C42.BaK"));
    EXPECT_THROW(CaptureSnapshot(save.Path, nowhere), SaveFileError);
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(ScenarioChangeTest, BacksTheSaveUpBeforeItsFirstWriteSinceTheLoad) {
    const OwnBackupFolder backups;
    const QByteArray original = PatternImage();
    const TempSave save(original);
    LoadImage(LoadedSave, save);
    EXPECT_TRUE(WriteFile(SnapshotPath(QStringLiteral("C02.BaK")), SnapshotImage(2)));
    EXPECT_TRUE(WriteFile(SnapshotPath(QStringLiteral("C03.BaK")), SnapshotImage(3)));

    // An empty result means the change has no warning to give about the backup.
    EXPECT_EQ(ChangeScenario(LoadedSave, Entry(2), Folder()), std::nullopt);
    const QStringList made = backups.Files();
    ASSERT_EQ(made.size(), 1);
    // The backup equals the file from before the change, so it was made before the first byte was
    // written.
    EXPECT_EQ(ReadFile(backups.filePath(made[0])), original);

    // The second change and a save in the same run make no new backup.
    ChangeScenario(LoadedSave, Entry(3), Folder());
    // Gives the save something to write; a save with no changes would make no backup anyway and
    // prove nothing.
    LoadedSave.Data.ItemCounts[0] = 42;
    WriteSave(LoadedSave);
    EXPECT_EQ(backups.Files().size(), 1);
}

TEST_F(ScenarioChangeTest, WritesEachRegionInOneGoHoweverScatteredItsChanges) {
    const QByteArray original = PatternImage();
    const TempSave save(original);
    LoadImage(LoadedSave, save);
    // A snapshot that differs from the save at every other byte.
    QByteArray snapshot(9215, '\0');
    // Even positions get a flipped value and odd ones keep the save's byte, so writing only
    // changed runs would take thousands of tiny writes. The offset follows the capture's layout: k
    // = 4575 maps to 18386 and k = 4576 to 22067.
    for (qsizetype k = 0; k < snapshot.size(); ++k) {
        const qsizetype offset = k <= 4575 ? 13811 + k : 22066 + (k - 4575);
        snapshot[k] = static_cast<char>(original[offset] ^ (k % 2 == 0 ? 0x5A : 0));
    }
    EXPECT_TRUE(WriteFile(SnapshotPath(QStringLiteral("C02.BaK")), snapshot));
    const FaultPlan writes(FileIo::Operation::Write, 0); // counts the writes, fails none
    ChangeScenario(LoadedSave, Entry(2), Folder());
    // Counts only writes to the save itself, since other files may be written during a change.
    // Code 2 has no start position; a code with one would also write fleet and platoon rows, and
    // this limit would not fit it.
    EXPECT_LE(std::count(writes.Paths.begin(), writes.Paths.end(), save.Path),
              3); // region A, region B, the header
    EXPECT_EQ(save.Read(), WithRegions(original, snapshot, 2, 0));
}
