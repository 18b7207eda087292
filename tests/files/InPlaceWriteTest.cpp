// WriteInPlace with a new length, as the restore of a backup of another
// length writes: the file takes the new bytes and length, and a failure at
// any call, or a cut-off after any write, leaves it (after the next load) at
// its old bytes and length, or wholly new. The operations of a fixed length
// go through the same steps in tests/scenario/WriteFaultTest.cpp.
#include "files/InPlaceWrite.h"

#include "ChildProcess.h"
#include "FaultPlan.h"
#include "SaveFixture.h"
#include "SeamsGuard.h"
#include "files/Messages.h"
#include "files/RollbackRecord.h"
#include "files/SaveError.h"
#include "save/OpenSave.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The save these tests have open, as the editor would have it.
OpenSave LoadedSave;

} // namespace

using namespace Fixture;

namespace {

constexpr OperationWords kWords{u"as it was", u"may have changed", RecordedWrite::Save};

class InPlaceWriteTest : public ::testing::Test {
protected:
    SeamsGuard SeamsAsFound; // the fault seam goes back unset after each test

    void SetUp() override { LoadedSave = OpenSave{}; }

    OwnBackupFolder Backups;
};

// Puts the other image into the file at path, whatever its length.
void PutImage(const QString& path, const QByteArray& other) {
    InPlaceOptions options = KnownSaveOptions(LoadedSave.Known);
    options.NewLength = other.size();
    WriteInPlace(
        path, {}, [&](QByteArray& image) { image = other; }, {}, kWords, options);
}

// The new image: the old one's bytes changed here and there, of size bytes.
QByteArray OtherImage(const QByteArray& old, qsizetype size) {
    QByteArray other = old.left(size);
    other.resize(size, '\x5A');
    for (qsizetype i = 0; i < size; i += 997) {
        other[i] = static_cast<char>(~other[i]);
    }
    return other;
}

} // namespace

TEST_F(InPlaceWriteTest, ANewLengthIsWrittenAndEveryFailurePutsTheOldOneBack) {
    for (const qsizetype newSize : {qsizetype(28000), qsizetype(26900)}) {
        const std::string what = "27000 to " + std::to_string(newSize) + " bytes";
        const QByteArray original = PatternImage(27000);
        const QByteArray other = OtherImage(original, newSize);
        const TempSave file(original);
        LoadImage(LoadedSave, file);
        const EditorState loaded{LoadedSave};

        PutImage(file.Path, other); // the record file is there from now on
        file.Write(original);
        loaded.PutBack();
        std::vector<FileIo::Operation> calls;
        std::vector<QString> paths;
        {
            FaultPlan count;
            PutImage(file.Path, other);
            calls = count.Calls;
            paths = count.Paths;
        }
        EXPECT_EQ(file.Read(), other) << what;
        EXPECT_EQ(LoadedSave.Known.Length, newSize) << what;
        EXPECT_EQ(LoadedSave.Known.Layout, other.left(SaveLayout::kMinFileSize)) << what;

        for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
            if (paths[static_cast<std::size_t>(n - 1)] != file.Path) {
                continue; // the backup's folder: a failed backup only warns
            }
            for (const bool sticky : {false, true}) {
                const std::string where = what + ", call " + std::to_string(n) + " (" +
                                          OpName(calls[n - 1]) + ") fails" +
                                          (sticky ? ", and every one after it" : "");
                file.Write(original);
                loaded.PutBack();
                QString message;
                {
                    FaultPlan fault(n, sticky);
                    try {
                        PutImage(file.Path, other);
                        ADD_FAILURE() << where << ": no error";
                    } catch (const SaveFileError& e) {
                        message = e.Message;
                    }
                }
                const QString cause = InjectedFailureMessage(file.Path, calls[n - 1]);
                if (!sticky) {
                    EXPECT_EQ(file.Read(), original) << where;
                    EXPECT_EQ(message, WriteFailedMessage(WriteFailure::Untouched, cause, kWords))
                        << where;
                } else {
                    if (file.Read() != original) {
                        EXPECT_EQ(message,
                                  WriteFailedMessage(WriteFailure::MaybeChanged, cause, kWords))
                            << where;
                    }
                    // A record left behind stays, and the next load puts the
                    // old bytes and length back, or keeps the new ones where
                    // the file holds them all.
                    LoadedSave.Data.SavePath = file.Path;
                    ASSERT_NO_THROW(ReadSave(LoadedSave)) << where;
                    const QByteArray now = file.Read();
                    EXPECT_TRUE(now == original || now == other) << where << ", after the load";
                    EXPECT_EQ(PendingRollbackRecord(file.Path), std::nullopt) << where;
                    continue;
                }
                EXPECT_EQ(LoadedSave.Known.Length, loaded.File.Length) << where;
            }
        }
    }
}

TEST_F(InPlaceWriteTest, ANewLengthCutOffAtAnyWriteComesBackAsBeforeOrAsAfter) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "needs fork()";
#else
    for (const qsizetype newSize : {qsizetype(28000), qsizetype(26900)}) {
        const QByteArray original = PatternImage(27000);
        const QByteArray other = OtherImage(original, newSize);
        const TempSave file(original);
        LoadImage(LoadedSave, file);
        const EditorState loaded{LoadedSave};
        const auto put = [&] { PutImage(file.Path, other); };
        WritesOf(put); // the record file is there from now on
        file.Write(original);
        loaded.PutBack();
        const int writes = WritesOf(put) - 1; // the last one clears the record
        bool tornSeen = false;                // a file neither old nor new, the length set or not
        for (int n = 0; n <= writes; ++n) {
            const std::string where = "27000 to " + std::to_string(newSize) +
                                      " bytes, cut off after write " + std::to_string(n);
            file.Write(original);
            loaded.PutBack();
            ASSERT_TRUE(EndsAfterWrite(n, put)) << where;
            const QByteArray atCut = file.Read();
            tornSeen = tornSeen || (atCut != original && atCut != other);
            LoadedSave = OpenSave{};
            LoadedSave.Data.SavePath = file.Path;
            ASSERT_NO_THROW(ReadSave(LoadedSave)) << where;
            EXPECT_EQ(file.Read(), n < writes ? original : other) << where;
            EXPECT_EQ(PendingRollbackRecord(file.Path), std::nullopt) << where;
        }
        EXPECT_TRUE(tornSeen) << newSize;
    }
#endif
}

TEST_F(InPlaceWriteTest, AFileReplacedAtEveryQuestionIsNeverWrittenAndTheMessageSaysWhy) {
    // The game puts a new file in the save's place each time the question
    // is answered (the old one kept aside, so that no new file can take its
    // number): the write asks about each new file, then gives up.
    const QByteArray original = PatternImage(27000);
    const TempSave file(original);
    LoadImage(LoadedSave, file);
    QByteArray game = original;
    game[3] = static_cast<char>(~game[3]); // the header: the file changed
    file.Write(game);
    int asked = 0;
    const auto replace = [&] {
        ++asked;
        game[5] = static_cast<char>(asked);
        const QString aside = file.Path + QStringLiteral(".%1").arg(asked);
        return QFile::rename(file.Path, aside) && WriteFile(file.Path, game);
    };
    try {
        WriteInPlace(
            file.Path, {{100, 104}}, [](QByteArray& image) { image[100] = 'x'; }, replace, kWords,
            KnownSaveOptions(LoadedSave.Known));
        ADD_FAILURE() << "written";
    } catch (const SaveFileError& e) {
        EXPECT_EQ(e.Message, WriteFailedMessage(WriteFailure::Untouched,
                                                FileErrorMessage(file.Path, FileAction::Write,
                                                                 KeptReplacedReason()),
                                                kWords));
    }
    EXPECT_GT(asked, 1);
    EXPECT_EQ(file.Read(), game);
    EXPECT_EQ(PendingRollbackRecord(file.Path), std::nullopt);
}
