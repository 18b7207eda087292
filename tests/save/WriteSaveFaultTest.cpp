// WriteSave under file-system faults: every file operation of a save fails in
// turn, and the save file changes under the editor between load and save.
// After each failure the file is as it was (or wholly written, when only the
// putting back failed and the message says so), the message names the file,
// the edits are still in LoadedSave, and a retry succeeds.
#include "FaultPlan.h"
#include "SaveFixture.h"
#include "save/Backup.h"
#include "save/BinaryFile.h"
#include "save/LoadedSave.h"
#include "save/RollbackRecord.h"
#include "save/SaveError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Fixture;
using Op = FileIo::Operation;

namespace {

// The bytes of the original that a save never writes, with the owned ones
// taken from the file: equal to the file exactly when the save changed
// nothing outside its fields.
QByteArray OwnedBytesFrom(const QByteArray& original, const QByteArray& file) {
    QByteArray expected = original;
    SaveData fromFile;
    QByteArray fileImage = file.left(SaveLayout::kMinFileSize);
    ParseSaveImage(Bytes(fileImage), fromFile);
    PutEditableFields(fromFile, Bytes(expected));
    return expected;
}

// Edits of different reach; each gives a save with a different number of
// written runs.
void RenameOneFleet() {
    RenameFleet(15, QStringLiteral("改名艦隊"));
}

struct EditCase {
    const char* What;
    void (*Apply)();
};

// The calls to fail, counted from 1: all of them for a save of a few runs.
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

const EditCase kEdits[] = {
    {"one name", &RenameOneFleet},
    {"a field of each table", &EditEachTable},
    {"every field", &EditEveryField},
};

class WriteSaveFaultTest : public ::testing::Test {
protected:
    void SetUp() override { LoadedSave = SaveData{}; }
    void TearDown() override { FileIo::FaultHook = nullptr; }

    QStringList BackupNames() const {
        return QDir(Backups.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Every backup holds the file as it was before any save.
    void ExpectBackupsAre(const QByteArray& original, const std::string& where) const {
        for (const QString& name : BackupNames()) {
            EXPECT_EQ(ReadFile(QDir(Backups.path()).filePath(name)), original)
                << where << ": backup " << name.toStdString();
        }
    }

    OwnBackupFolder Backups;
};

// The file is longer than the layout: its tail must survive too.
constexpr qsizetype kFileSize = 27000;

} // namespace

TEST_F(WriteSaveFaultTest, EveryFileOperationOfASaveMayFail) {
    for (const EditCase& edit : kEdits) {
        const QByteArray original = PatternImage(kFileSize);
        const TempSave file(original);
        LoadImage(file);
        edit.Apply();
        const SaveData edited = LoadedSave;

        // The calls of a save that meets no fault: open, one read of the
        // layout, one write per changed run, one flush.
        std::vector<Op> calls;
        {
            FaultPlan count;
            ASSERT_NO_THROW(WriteSave()) << edit.What;
            calls = count.Calls;
        }
        const QByteArray saved = file.Read();
        ASSERT_GE(calls.size(), 4u) << edit.What;
        EXPECT_EQ(calls[0], Op::Open);
        EXPECT_EQ(calls[1], Op::Read);
        EXPECT_EQ(calls.back(), Op::Flush);
        for (std::size_t i = 2; i + 1 < calls.size(); ++i) {
            EXPECT_EQ(calls[i], Op::Write) << edit.What << ", call " << i + 1;
        }

        for (const int n : CallsToFail(static_cast<int>(calls.size()))) {
            const std::string where = std::string(edit.What) + ", call " + std::to_string(n) +
                                      " (" + OpName(calls[n - 1]) + ") fails";
            file.Write(original);
            LoadedSave = edited; // no backup made yet since the load
            QString message;
            {
                FaultPlan fault(n);
                try {
                    WriteSave();
                    ADD_FAILURE() << where << ": no error";
                } catch (const SaveFileError& e) {
                    message = e.Message;
                }
                EXPECT_EQ(fault.Failures, 1) << where;
            }
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(file.Path)))
                << where << ": " << message.toStdString();
            EXPECT_EQ(file.Read(), original) << where;
            EXPECT_EQ(EditableImage(LoadedSave), EditableImage(edited)) << where;
            ExpectBackupsAre(original, where);

            ASSERT_NO_THROW(WriteSave()) << where << ": the retry failed";
            EXPECT_EQ(file.Read(), saved) << where << ": the retry";
        }
        EXPECT_FALSE(BackupNames().isEmpty()) << edit.What;
    }
}

TEST_F(WriteSaveFaultTest, WhenPuttingBackFailsTooTheMessageSaysSo) {
    // From call n on every operation fails, the writes that put the old bytes
    // back included. No byte outside the save's fields changes, and a file
    // that is not as it was comes with a message that says so.
    const QByteArray original = PatternImage(kFileSize);
    const TempSave file(original);
    LoadImage(file);
    EditEachTable();
    const SaveData edited = LoadedSave;
    std::vector<Op> calls;
    {
        FaultPlan count;
        WriteSave();
        calls = count.Calls;
    }
    const QByteArray saved = file.Read();

    for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
        const std::string where =
            "calls from " + std::to_string(n) + " (" + OpName(calls[n - 1]) + ") on fail";
        file.Write(original);
        LoadedSave = edited;
        QString message;
        {
            FaultPlan fault(n, true);
            try {
                WriteSave();
                ADD_FAILURE() << where << ": no error";
            } catch (const SaveFileError& e) {
                message = e.Message;
            }
        }
        const QByteArray now = file.Read();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(file.Path))) << where;
        EXPECT_EQ(now.size(), original.size()) << where;
        EXPECT_EQ(now, OwnedBytesFrom(original, now)) << where;
        if (now != original) {
            EXPECT_TRUE(message.contains(QStringLiteral("戻せなかった可能性")))
                << where << ": " << message.toStdString();
        }
        EXPECT_EQ(EditableImage(LoadedSave), EditableImage(edited)) << where;

        // A retry that finds the record of a write that could not be put
        // back puts that back first and, the file having changed under the
        // bytes it read, writes nothing; the next one writes.
        try {
            WriteSave();
        } catch (const SaveFileError& e) {
            EXPECT_TRUE(now != original && e.Message.contains(kRolledBackNotice) &&
                        e.Message.contains(QStringLiteral("今回の書き込みは始めませんでした")))
                << where << ": " << e.Message.toStdString();
            EXPECT_EQ(file.Read(), original) << where;
            ASSERT_NO_THROW(WriteSave()) << where << ": the retry failed";
        }
        EXPECT_EQ(file.Read(), saved) << where;
    }
}

TEST_F(WriteSaveFaultTest, AFileThatChangedSinceTheLoadIsLeftAloneAndNamed) {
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
    for (const Case& c : cases) {
        const QByteArray original = PatternImage(kFileSize);
        const TempSave file(original);
        LoadImage(file);
        EditEachTable();
        const SaveData edited = LoadedSave;
        if (!c.Change(file.Path)) {
            QFile::setPermissions(file.Path, QFile::ReadOwner | QFile::WriteOwner);
            continue;
        }
        const QStringList entries = FolderEntries(file.FolderPath());
        const QByteArray contents = file.Read();
        const qsizetype backups = BackupNames().size();

        try {
            WriteSave();
            ADD_FAILURE() << c.What << ": no error";
        } catch (const SaveFileError& e) {
            EXPECT_TRUE(e.Message.contains(QDir::toNativeSeparators(file.Path)))
                << c.What << ": " << e.what();
        }
        EXPECT_EQ(FolderEntries(file.FolderPath()), entries)
            << c.What << ": a file was created or removed";
        EXPECT_EQ(file.Read(), contents) << c.What;
        EXPECT_EQ(QFileInfo(file.Path).isDir(), QString(c.What) == "replaced by a folder");
        EXPECT_EQ(BackupNames().size(), backups) << c.What << ": a backup of a file not saved";
        EXPECT_EQ(EditableImage(LoadedSave), EditableImage(edited)) << c.What;

        // With the file back, the same edits save.
        QDir().rmdir(file.Path);
        QFile::setPermissions(file.Path, QFile::ReadOwner | QFile::WriteOwner);
        file.Write(original);
        ASSERT_NO_THROW(WriteSave()) << c.What << ": the retry failed";
        SaveData reread;
        QByteArray now = file.Read();
        ParseSaveImage(Bytes(now), reread);
        EXPECT_EQ(EditableImage(reread), EditableImage(edited)) << c.What;
        EXPECT_EQ(now.size(), kFileSize);
    }
}

TEST_F(WriteSaveFaultTest, AFailedBackupLeavesNoFileAndTheSaveGoesAhead) {
    const QByteArray original = PatternImage(kFileSize);
    const TempSave file(original);
    LoadImage(file);
    RenameOneFleet();
    const SaveData edited = LoadedSave;
    std::vector<Op> calls;
    {
        FaultPlan count(0, false, Files::Backups);
        ASSERT_EQ(WriteSave(), std::nullopt);
        calls = count.Calls;
    }
    const QByteArray saved = file.Read();
    ASSERT_EQ(calls, (std::vector<Op>{Op::Open, Op::Write, Op::Flush}));

    for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
        const std::string where = "backup call " + std::to_string(n) + " fails";
        for (const QString& name : BackupNames()) {
            QFile::remove(QDir(Backups.path()).filePath(name));
        }
        file.Write(original);
        LoadedSave = edited;
        std::optional<QString> warning;
        {
            FaultPlan fault(n, false, Files::Backups);
            ASSERT_NO_THROW(warning = WriteSave()) << where;
        }
        ASSERT_TRUE(warning.has_value()) << where;
        EXPECT_TRUE(warning->contains(QDir::toNativeSeparators(file.Path))) << where;
        EXPECT_TRUE(warning->contains(QDir::toNativeSeparators(Backups.path()))) << where;
        EXPECT_EQ(file.Read(), saved) << where;
        EXPECT_TRUE(BackupNames().isEmpty()) << where << ": a partial backup was left";
        // The next save tries the backup again.
        EXPECT_EQ(WriteSave(), std::nullopt) << where;
        EXPECT_EQ(BackupNames().size(), 0) << where << ": nothing changed, nothing written";
        RenameFleet(15, QStringLiteral("再改名"));
        EXPECT_EQ(WriteSave(), std::nullopt) << where;
        EXPECT_EQ(BackupNames().size(), 1) << where;
    }
}

TEST_F(WriteSaveFaultTest, AFileCutShortBeforeTheReadIsRefusedAndNothingIsWritten) {
    // The game rewrites its save by emptying it and writing it again: the
    // read before the write may find fewer bytes than the size checked just
    // before. The save refuses them, whether the read takes the whole file
    // (a backup is due) or the layout only (the backup is made).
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
    for (const Case& c : cases) {
        const QByteArray original = PatternImage(kFileSize);
        const TempSave file(original);
        LoadImage(file);
        LoadedSave.BackupMade = c.BackupMade;
        EditEveryField();
        const SaveData edited = LoadedSave;
        const qsizetype backups = BackupNames().size();
        QString message;
        {
            FaultPlan plan;
            plan.CutReadsOf(file.Path, c.Length);
            try {
                WriteSave();
                ADD_FAILURE() << c.What << ": no error";
            } catch (const SaveFileError& e) {
                message = e.Message;
            }
            EXPECT_EQ(std::count(plan.Calls.begin(), plan.Calls.end(), Op::Write), 0) << c.What;
        }
        EXPECT_TRUE(message.contains(QStringLiteral("短すぎます")) &&
                    message.contains(QDir::toNativeSeparators(file.Path)))
            << c.What << ": " << message.toStdString();
        EXPECT_EQ(file.Read(), original) << c.What;
        EXPECT_EQ(BackupNames().size(), backups) << c.What << ": a backup of bytes not checked";
        EXPECT_EQ(EditableImage(LoadedSave), EditableImage(edited)) << c.What;
    }
}
