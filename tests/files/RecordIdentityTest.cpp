// The rollback record knows a save by its identity, not its spelling: a
// torn write made through one path is put back through any other, a stale
// record never undoes a save completed through another path; the record
// file is out of reach of links and of other files in its place, bounded in
// size, and locked by the one editor that writes the save.
#include "files/RollbackRecord.h"

#include "ChildProcess.h"
#include "EnvironmentGuard.h"
#include "QtPrinting.h"
#include "RecordFixture.h"
#include "SaveFixture.h"
#include "SeamsGuard.h"
#include "files/BinaryFile.h"
#include "files/DataFolder.h"
#include "files/FileIdentity.h"
#include "files/SaveError.h"
#include "save/OpenSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#undef LoadImage // the fixture's, not the system's
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Fixture;
using namespace SaveLayout;

namespace {

const QString kRolledBack = RolledBackNotice(RecordedWrite::Save);

#ifdef Q_OS_WIN
std::wstring Native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}
#endif

// Gives the file at path a second name (a hard link).
bool SecondName(const QString& path, const QString& name) {
#ifdef Q_OS_WIN
    return CreateHardLinkW(Native(name).c_str(), Native(path).c_str(), nullptr) != 0;
#else
    return ::link(QFile::encodeName(path).constData(), QFile::encodeName(name).constData()) == 0;
#endif
}

// Makes name a symbolic link to path (on Windows a reparse point; QFile::link
// makes a shortcut there, a regular file). False where the system does not
// let this user make one (Windows without developer mode), or makes one that
// does not lead to path (Wine 8's links): nothing is left at name then.
bool SymbolicLink(const QString& path, const QString& name) {
#ifdef Q_OS_WIN
    constexpr DWORD kUnprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    const DWORD folder = QFileInfo(path).isDir() ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    if (CreateSymbolicLinkW(Native(name).c_str(), Native(path).c_str(), folder | kUnprivileged) ==
        0) {
        return false;
    }
    FileIdentity target;
    FileIdentity seen;
    SystemError error;
    if (SystemFile::IdentityOfPath(path, target, error) &&
        SystemFile::IdentityOfPath(name, seen, error) && seen == target) {
        return true;
    }
    if (folder != 0) {
        RemoveDirectoryW(Native(name).c_str());
    } else {
        DeleteFileW(Native(name).c_str());
    }
    return false;
#else
    return QFile::link(path, name);
#endif
}

class RecordIdentityTest : public RecordFolderTest {
protected:
    // The names in the record folder that are set aside.
    static QStringList SetAside() {
        return QDir(RecordFolder())
            .entryList({QStringLiteral("*.set-aside")},
                       QDir::AllEntries | QDir::System | QDir::Hidden);
    }
};

// One tidy file identity table: the same file through every spelling, and
// another file apart.
TEST_F(RecordIdentityTest, EverySpellingOfAFileHasItsIdentityAndAnotherFileAnother) {
    const QByteArray original = PatternImage();
    const TempSave file(original);
    const TempSave other(original);
    FileIdentity real;
    SystemError error;
    ASSERT_TRUE(SystemFile::IdentityOfPath(file.Path, real, error));
    QStringList spellings{file.Path, file.FolderPath() + QStringLiteral("/./Save01.fts"),
                          file.FolderPath() + QStringLiteral("/../") +
                              QFileInfo(file.FolderPath()).fileName() +
                              QStringLiteral("/Save01.fts")};
#ifdef Q_OS_WIN
    spellings << file.Path.toUpper();
#endif
    const QString hard = file.Dir.filePath(QStringLiteral("hard.fts"));
    ASSERT_TRUE(SecondName(file.Path, hard));
    spellings << hard;
    const QString link = file.Dir.filePath(QStringLiteral("link.fts"));
    if (SymbolicLink(file.Path, link)) {
        spellings << link;
    } else {
        std::cout << "(no symbolic link that leads to its file here)\n";
    }
    for (const QString& path : spellings) {
        FileIdentity seen;
        ASSERT_TRUE(SystemFile::IdentityOfPath(path, seen, error)) << path.toStdString();
        EXPECT_EQ(seen, real) << path.toStdString();
        EXPECT_EQ(RecordPath(path), RecordPath(file.Path)) << path.toStdString();
        const BinaryFile open(path, BinaryFile::Mode::Read);
        EXPECT_EQ(open.Identity(), real) << path.toStdString();
    }
    FileIdentity apart;
    ASSERT_TRUE(SystemFile::IdentityOfPath(other.Path, apart, error));
    EXPECT_NE(apart, real);
    EXPECT_NE(RecordPath(other.Path), RecordPath(file.Path));
    // The name is the identity in hexadecimal, as every version names it:
    // a record left by an earlier run is found by the same name.
    const QString name = QStringLiteral("%1-%2.rollback")
                             .arg(real.Volume, 16, 16, QLatin1Char('0'))
                             .arg(real.Index, 16, 16, QLatin1Char('0'));
    EXPECT_EQ(QFileInfo(RecordPath(file.Path)).fileName(), name);
}

TEST_F(RecordIdentityTest, ATornWriteThroughOnePathIsPutBackThroughAnother) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "needs fork()";
#else
    // The same save as a game under Wine sees it twice: through a linked
    // folder, and under a second (hard) name.
    const QByteArray original = PatternImage(27000);
    struct Case {
        const char* What;
        bool HardLink;
    };
    for (const Case c : {Case{"a linked folder", false}, Case{"a hard link", true}}) {
        const TempSave file(original);
        QString other;
        if (c.HardLink) {
            other = file.Dir.filePath(QStringLiteral("Save01-again.fts"));
            ASSERT_TRUE(SecondName(file.Path, other));
        } else {
            const QString folder = file.Dir.filePath(QStringLiteral("dosdevices-c"));
            ASSERT_TRUE(SymbolicLink(file.FolderPath(), folder));
            other = folder + QStringLiteral("/Save01.fts");
        }
        // Cut off through the one path, loaded through the other; and the
        // other way round.
        for (const bool throughOther : {true, false}) {
            const std::string what = std::string(c.What) + (throughOther ? ", torn via it" : "");
            file.Write(original);
            LoadedSave = OpenSave{};
            LoadedSave.Data.SavePath = throughOther ? other : file.Path;
            ReadSave(LoadedSave);
            EditEachTable(LoadedSave.Data);
            const int writes = WritesOf([] { WriteSave(LoadedSave); });
            file.Write(original);
            LoadImage(LoadedSave, file);
            LoadedSave.Data.SavePath = throughOther ? other : file.Path;
            EditEachTable(LoadedSave.Data);
            ASSERT_TRUE(EndsAfterWrite(writes - 2, [] { WriteSave(LoadedSave); })) << what;
            ASSERT_NE(file.Read(), original) << what << ": the write was not torn";
            EXPECT_EQ(Load(throughOther ? file.Path : other), kRolledBack) << what;
            EXPECT_EQ(file.Read(), original) << what;
            EXPECT_EQ(PendingRollbackRecord(file.Path), std::nullopt) << what;
        }
    }
#endif
}

TEST_F(RecordIdentityTest, ASaveCompletedThroughTheRealPathIsNeverUndoneThroughALink) {
    const QByteArray original = PatternImage(27000);
    const TempSave file(original);
    const QString link = file.Dir.filePath(QStringLiteral("link.fts"));
    // A symbolic link, or where this user may make none, a hard link.
    ASSERT_TRUE(SymbolicLink(file.Path, link) || SecondName(file.Path, link));
    // Torn through the link.
    TearWrite(file, original, 300, 6, 'z', 2);
    // Saved whole through the real path: the write finds the record of the
    // torn one and puts that back first.
    LoadedSave = OpenSave{};
    LoadedSave.Data.SavePath = file.Path;
    LoadedSave.Known.Layout.clear();
    Seams().RecordFolder = RecordFolder(); // unchanged; the same records
    LoadImage(LoadedSave, file);           // (the load itself puts it back)
    EditEachTable(LoadedSave.Data);
    ASSERT_NO_THROW(WriteSave(LoadedSave));
    const QByteArray saved = file.Read();
    ASSERT_NE(saved, original);
    // Loaded through the link afterwards: nothing is put back.
    EXPECT_EQ(Load(link), QString());
    EXPECT_EQ(file.Read(), saved);
}

TEST_F(RecordIdentityTest, ARecordOfAFileThatIsNoLongerAtItsPathIsSetAside) {
    // A record of the save at its path; then the save is moved away (it
    // keeps its identity) and another file takes its name. The record,
    // found by the identity, names a path that is now another file: the
    // save is left alone.
    const QByteArray original = PatternImage();
    const TempSave file(original);
    const QByteArray torn = TearWrite(file, original, 300, 6, 'z', 2);
    const QString moved = file.Dir.filePath(QStringLiteral("Save09.fts"));
    ASSERT_TRUE(QFile::rename(file.Path, moved));
    file.Write(original);

    const QString notice = Load(moved);
    EXPECT_EQ(ReadFile(moved), torn);
    EXPECT_EQ(file.Read(), original);
    ASSERT_EQ(SetAside().size(), 1);
    EXPECT_EQ(notice,
              RecordSetAsideNotice(SetAsideReason::SaveNotThere,
                                   QDir(RecordFolder()).filePath(SetAside().front()), file.Path));
    EXPECT_EQ(PendingRollbackRecord(moved), std::nullopt);
}

TEST_F(RecordIdentityTest, ARecoveryNeverWritesIntoAFileThatTookTheSavesNameJustBefore) {
    // The game puts its new save in the save's place (the old one kept
    // aside) after the recovery has read the torn stretches and before it
    // opens the save to put them back: the new file keeps its bytes, and the
    // torn one its record for a later look.
    const QByteArray original = PatternImage(27000);
    const TempSave file(original);
    const QByteArray torn = TearWrite(file, original, 300, 6, 'z', 2);
    const QString aside = file.Path + QStringLiteral(".old");
    const QByteArray game = PatternImage(27100);
    bool read = false;
    bool replaced = false;
    Seams().FileFault = [&](FileIo::Operation op, const QString& path) {
        if (path == file.Path && op == FileIo::Operation::Read) {
            read = true;
        } else if (path == file.Path && op == FileIo::Operation::Open && read && !replaced) {
            replaced = QFile::rename(file.Path, aside) && WriteFile(file.Path, game);
        }
        return false;
    };
    const QString notice = Load(file.Path);
    Seams().FileFault = nullptr;
#ifdef Q_OS_WIN
    if (!replaced) {
        GTEST_SKIP() << "Windows lets no program rename a file that the load holds open";
    }
#endif
    ASSERT_TRUE(replaced);
    EXPECT_EQ(file.Read(), game);
    EXPECT_EQ(ReadFile(aside), torn);
    EXPECT_FALSE(notice.contains(kRolledBack)) << notice.toStdString();
    EXPECT_TRUE(PendingRollbackRecord(aside).has_value());
}

TEST_F(RecordIdentityTest, NothingButARegularFileOfOneNameIsEverUsedAsARecord) {
    // In the place of a save's record: a link to a file of the user's, a
    // hard link to it, a folder, a FIFO. A write never writes through it
    // (the victim keeps its bytes), sets it aside and says so; so does a load.
    const QByteArray victimBytes("the user's own file, not a record");
    struct Case {
        const char* What;
        bool (*Place)(const QString& record, const QString& victim);
    };
    const Case cases[] = {
        {"a folder", [](const QString& r, const QString&) { return QDir().mkpath(r); }},
        {"a symbolic link", [](const QString& r, const QString& v) { return SymbolicLink(v, r); }},
        {"a hard link", [](const QString& r, const QString& v) { return SecondName(v, r); }},
#ifndef Q_OS_WIN
        {"a FIFO",
         [](const QString& r, const QString&) {
             return ::mkfifo(QFile::encodeName(r).constData(), 0600) == 0;
         }},
#endif
    };
    for (const Case& c : cases) {
        for (const bool byWrite : {true, false}) {
            const std::string what = std::string(c.What) + (byWrite ? ", a write" : ", a load");
            QDir(RecordFolder()).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(RecordFolder()));
            const QByteArray original = PatternImage(27000);
            const TempSave file(original);
            const QString victim = OwnRecords.filePath(QStringLiteral("victim.txt"));
            ASSERT_TRUE(WriteFile(victim, victimBytes));
            const QString record = RecordPath(file.Path);
            if (!c.Place(record, victim)) {
#ifdef Q_OS_WIN
                if (std::string(c.What) == "a symbolic link") {
                    std::cout << "(no symbolic link that leads to its file here)\n";
                    continue;
                }
#endif
                ADD_FAILURE() << what << ": cannot place it";
                continue;
            }
            LoadImage(LoadedSave, file);
            const QString notice = LoadedSave.Known.LoadNotice;
            if (byWrite) {
                ASSERT_EQ(SetAside().size(), 1) << what << ": the load set it aside";
                QDir(RecordFolder()).remove(SetAside().front()) ||
                    QDir(RecordFolder() + QLatin1Char('/') + SetAside().front())
                        .removeRecursively();
                ASSERT_TRUE(c.Place(record, victim)) << what;
                EditEachTable(LoadedSave.Data);
                std::optional<QString> told;
                ASSERT_NO_THROW(told = WriteSave(LoadedSave)) << what;
                EXPECT_NE(file.Read(), original) << what << ": not saved";
                ASSERT_EQ(SetAside().size(), 1) << what;
                EXPECT_EQ(told, RecordPlaceSetAsideNotice(RecordFolder() + QLatin1Char('/') +
                                                          SetAside().front()))
                    << what;
            } else {
                ASSERT_EQ(SetAside().size(), 1) << what;
                EXPECT_EQ(notice,
                          RecordSetAsideNotice(SetAsideReason::NotAFile,
                                               QDir(RecordFolder()).filePath(SetAside().front())))
                    << what;
            }
            EXPECT_EQ(ReadFile(victim), victimBytes) << what;
            EXPECT_EQ(SetAside().size(), 1) << what;
            EXPECT_EQ(SystemFile::EntryKind::File, [&] {
                SystemError error;
                return byWrite ? SystemFile::KindOfEntry(record, error)
                               : SystemFile::EntryKind::File;
            }()) << what;
            QFile::remove(victim);
        }
    }
}

TEST_F(RecordIdentityTest, ARecordTooLongOrReachingPastTheSaveIsSetAsideAtTheFirstLoad) {
    const QByteArray original = PatternImage();
    struct Case {
        const char* What;
        void (*Make)(const QString& record, const QString& save, qint64 length);
    };
    const Case cases[] = {
        {"a 100 GiB sparse record",
         [](const QString& record, const QString& save, qint64 length) {
             LeaveRecord(save, length, {{100, QByteArray(8, 'a'), QByteArray(8, 'b')}});
             QFile f(record);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.resize(qint64{100} << 30));
         }},
        {"a stretch past the end",
         [](const QString&, const QString& save, qint64 length) {
             LeaveRecord(save, length, {{length - 4, QByteArray(8, 'a'), QByteArray(8, 'b')}});
         }},
        {"a stretch past 2^31",
         [](const QString&, const QString& save, qint64) {
             LeaveRecord(save, qint64{1} << 40,
                         {{(qint64{1} << 31) - 2, QByteArray(4, 'a'), QByteArray(4, 'b')}});
         }},
    };
    for (const Case& c : cases) {
        const TempSave file(original);
        c.Make(RecordPath(file.Path), file.Path, original.size());
        const QString notice = Load(file.Path);
        EXPECT_EQ(file.Read(), original) << c.What;
        ASSERT_EQ(SetAside().size(), 1) << c.What << ": " << notice.toStdString();
        EXPECT_TRUE(notice.contains(SetAside().front())) << c.What << ": " << notice.toStdString();
        EXPECT_EQ(PendingRollbackRecord(file.Path), std::nullopt) << c.What;
        QFile::remove(QDir(RecordFolder()).filePath(SetAside().front()));
        EXPECT_EQ(Load(file.Path), QString()) << c.What << ": told twice";
    }
}

TEST_F(RecordIdentityTest, AFolderOfRecordsThatIsAFileIsNamedOnce) {
    const QByteArray original = PatternImage();
    const TempSave file(original);
    ASSERT_TRUE(WriteFile(RecordFolder(), "not a folder"));
    const QString notice = Load(file.Path);
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(RecordFolder())) &&
                !notice.contains(QStringLiteral(".rollback")))
        << notice.toStdString();
    EXPECT_EQ(notice.count(QDir::toNativeSeparators(RecordFolder())), 1) << notice.toStdString();
    QFile::remove(RecordFolder());
}

// The write reads the save's length once it holds the lock: a length that
// changed while it waited (another editor's restore) is the one the write
// records and knows, not the one the save's open found.
TEST_F(RecordIdentityTest, AWriteThatWaitedForTheLockTakesTheLengthAfterTheWait) {
    const QByteArray original = PatternImage(27000);
    const TempSave file(original);
    LoadImage(LoadedSave, file);
    LoadedSave.Data.ItemCounts[0] = 1;
    WriteSave(LoadedSave); // the record file is there now
    std::optional<BinaryFile> other;
    other.emplace(RecordPath(file.Path), BinaryFile::Mode::Private);
    ASSERT_TRUE(other->TryLock());
    const QByteArray longer = file.Read() + QByteArray(100, 'q');
    Seams().RecordLockWait = std::chrono::milliseconds(60000);
    Seams().RecordLockBusy = [&] {
        if (other) {
            file.Write(longer); // the other editor's write, then its lock goes
            other.reset();
        }
    };
    LoadedSave.Data.ItemCounts[0] = 2;
    WriteSave(LoadedSave);
    Seams().RecordLockBusy = nullptr;
    EXPECT_EQ(file.Read().size(), longer.size());
    EXPECT_EQ(LoadedSave.Known.Length, longer.size());
    EXPECT_EQ(Load(file.Path), QString()) << "nothing left to put back";
    EXPECT_EQ(LoadedSave.Data.ItemCounts[0], 2);
}

TEST_F(RecordIdentityTest, ARecordLockedByAnotherEditorIsLeftAloneAndTheSaveWaits) {
    // Another editor's write holds the record's lock (here: another open of
    // the record file in this process, which the lock tells apart as well).
    const QByteArray original = PatternImage(27000);
    const TempSave file(original);
    const QByteArray torn = TearWrite(file, original, 300, 6, 'z', 2);
    BinaryFile other(RecordPath(file.Path), BinaryFile::Mode::Private);
    ASSERT_TRUE(other.TryLock());
    Seams().RecordLockWait = std::chrono::milliseconds(0);
    int waits = 0;
    Seams().RecordLockBusy = [&] { ++waits; };

    EXPECT_EQ(Load(file.Path), AnotherEditorKeepsRecordNotice());
    EXPECT_EQ(file.Read(), torn);
    EXPECT_TRUE(PendingRollbackRecord(file.Path).has_value());
    EXPECT_GT(waits, 0);

    EditEachTable(LoadedSave.Data);
    try {
        WriteSave(LoadedSave);
        ADD_FAILURE() << "saved past the lock";
    } catch (const SaveFileError& e) {
        EXPECT_EQ(e.Message,
                  WriteFailedMessage(WriteFailure::Untouched,
                                     AnotherEditorWritingMessage(file.Path), kSaveWords));
    }
    EXPECT_EQ(file.Read(), torn);
    EXPECT_TRUE(PendingRollbackRecord(file.Path).has_value());
}

#ifndef Q_OS_WIN
// A child process that saves, and stops at each file operation that stops
// names until the parent says go on: a live write of another editor. The
// constructor returns once it stopped the first time.
class SlowEditor {
public:
    using StopAt = std::function<bool(FileIo::Operation, const QString& path)>;
    explicit SlowEditor(const StopAt& stops) {
        EXPECT_EQ(::pipe(Stopped), 0);
        EXPECT_EQ(::pipe(Go), 0);
        Child = ::fork();
        // Each side keeps only its own ends: when the other side is gone, a
        // read returns at once instead of waiting for a write end it holds
        // itself.
        CloseEnds(Child == 0 ? std::initializer_list<int*>{&Stopped[0], &Go[1]}
                             : std::initializer_list<int*>{&Stopped[1], &Go[0]});
        if (Child == 0) {
            Seams().FileFault = [&](FileIo::Operation op, const QString& path) {
                if (stops(op, path)) {
                    char c = 's';
                    (void)!::write(Stopped[1], &c, 1);
                    (void)!::read(Go[0], &c, 1);
                }
                return false;
            };
            try {
                WriteSave(LoadedSave);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        NextStop();
    }
    // Stops after the save's first stretch is written.
    explicit SlowEditor(const QString& savePath)
        : SlowEditor([savePath, saveWrites = 0](FileIo::Operation op, const QString& path) mutable {
              return path == savePath && op == FileIo::Operation::Write && ++saveWrites == 2;
          }) {}
    // Lets the child go on from the stop it is at, if any.
    void GoOn() {
        if (Released < Stopped_) {
            char c = 'g';
            EXPECT_EQ(::write(Go[1], &c, 1), 1);
            ++Released;
        }
    }
    // Waits until the child stops again: false where it ended first.
    bool NextStop() {
        char c = 0;
        const bool stopped = ::read(Stopped[0], &c, 1) == 1;
        Stopped_ += stopped ? 1 : 0;
        return stopped;
    }
    // True when the child saved and ended well; it stops no more.
    bool Finish() {
        GoOn();
        CloseEnds({&Go[1]});
        int status = 0;
        return ::waitpid(Child, &status, 0) == Child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }
    ~SlowEditor() { CloseEnds({&Stopped[0], &Stopped[1], &Go[0], &Go[1]}); }

private:
    static void CloseEnds(std::initializer_list<int*> ends) {
        for (int* fd : ends) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

    int Stopped[2] = {-1, -1};
    int Go[2] = {-1, -1};
    pid_t Child = -1;
    int Stopped_ = 0;
    int Released = 0;
};

#endif

TEST_F(RecordIdentityTest, ALoadBesideAnotherEditorsLiveWriteWaitsForItOrLeavesItAlone) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "needs fork()";
#else
    const QByteArray original = PatternImage(27000);
    const TempSave file(original);
    // Two stretches at least: the first item count and the last field.
    const auto edit = [] {
        LoadedSave.Data.ItemCounts[0] = 1;
        LoadedSave.Data.Battleship.Ap[0] = 2;
        LoadedSave.Data.ItemCounts[4] = -5;
    };
    LoadImage(LoadedSave, file);
    edit();
    WriteSave(LoadedSave);
    const QByteArray saved = file.Read();

    for (const bool waitsLongEnough : {true, false}) {
        const std::string what = waitsLongEnough ? "waits" : "gives up";
        file.Write(original);
        LoadImage(LoadedSave, file);
        edit();
        SlowEditor other(file.Path);
        // Mid-write: the save is torn, and its record pending and locked.
        ASSERT_NE(file.Read(), original) << what;
        ASSERT_NE(file.Read(), saved) << what;
        Seams().RecordLockWait =
            waitsLongEnough ? std::chrono::milliseconds(60000) : std::chrono::milliseconds(0);
        Seams().RecordLockBusy = [&] {
            if (waitsLongEnough) {
                other.GoOn(); // the other editor's write ends while this load waits
            }
        };
        const QString notice = Load(file.Path);
        if (waitsLongEnough) {
            EXPECT_EQ(notice, QString()) << what;
            EXPECT_EQ(file.Read(), saved) << what;
        } else {
            EXPECT_EQ(notice, AnotherEditorKeepsRecordNotice()) << what;
        }
        Seams().RecordLockBusy = nullptr;
        ASSERT_TRUE(other.Finish()) << what;
        EXPECT_EQ(file.Read(), saved) << what << ": the other editor's save";
        EXPECT_EQ(PendingRollbackRecord(file.Path), std::nullopt) << what;
        EXPECT_EQ(Load(file.Path), QString()) << what;
    }
#endif
}

TEST_F(RecordIdentityTest, ASaveBesideAnotherEditorsLiveWriteWaitsAndWritesOverItsBytes) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "needs fork()";
#else
    // Both editors loaded the save. The other one saves MS 0's and MS 10's
    // AP (two stretches) and stops after the first; this one then saves MS
    // 8's and MS 12's, one stretch over MS 10's bytes. It waits for the
    // other's write, asks (the file changed) and writes over the bytes that
    // write left: the file ends with all four, or (where this one gives up
    // waiting, and asks nothing) with the other's two, and each editor says
    // what it did.
    using namespace SaveLayout;
    const QByteArray original = PatternImage(27000);
    const TempSave file(original);
    const auto put = [](QByteArray& image, std::initializer_list<int> ms) {
        for (const int i : ms) {
            WriteS16Le(image, MsField(i, kMsAp), static_cast<std::int16_t>(1000 + i));
        }
    };
    QByteArray theirs = original;
    put(theirs, {0, 10});
    QByteArray both = theirs;
    put(both, {8, 12});

    for (const bool waitsLongEnough : {true, false}) {
        const std::string what = waitsLongEnough ? "waits" : "gives up";
        file.Write(original);
        LoadImage(LoadedSave, file);
        const EditorState loaded{LoadedSave};
        LoadedSave.Data.Ms.Ap[0] = 1000;
        LoadedSave.Data.Ms.Ap[10] = 1010;
        SlowEditor other(file.Path);
        ASSERT_NE(file.Read(), original) << what << ": its first stretch";
        ASSERT_NE(file.Read(), theirs) << what << ": its second stretch";

        loaded.PutBack();
        LoadedSave.Data.Ms.Ap[8] = 1008;
        LoadedSave.Data.Ms.Ap[12] = 1012;
        Seams().RecordLockWait =
            waitsLongEnough ? std::chrono::milliseconds(60000) : std::chrono::milliseconds(0);
        Seams().RecordLockBusy = [&] {
            if (waitsLongEnough) {
                other.GoOn(); // the other editor's write ends while this one waits
            }
        };
        int asked = 0;
        QString message;
        try {
            EXPECT_EQ(WriteSave(LoadedSave,
                                [&] {
                                    ++asked;
                                    return true;
                                }),
                      std::nullopt)
                << what;
        } catch (const SaveFileError& e) {
            message = e.Message;
        }
        Seams().RecordLockBusy = nullptr;
        ASSERT_TRUE(other.Finish()) << what << ": the other editor's save";
        EXPECT_EQ(asked, waitsLongEnough ? 1 : 0) << what;
        if (waitsLongEnough) {
            EXPECT_EQ(message, QString()) << what;
            EXPECT_EQ(file.Read(), both) << what;
        } else {
            EXPECT_TRUE(message.contains(kAnotherEditorWriting) &&
                        message.contains(kSaveWords.Untouched))
                << message.toStdString();
            EXPECT_EQ(file.Read(), theirs) << what;
        }
        EXPECT_EQ(PendingRollbackRecord(file.Path), std::nullopt) << what;
        EXPECT_EQ(Load(file.Path), QString()) << what;
    }
#endif
}

TEST_F(RecordIdentityTest, AnEditorGrantedTheLockOfARecordSetAsideWaitsForTheOneThePathNames) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "needs fork()";
#else
    // The other editor's save finds a damaged record of a write cut off,
    // sets it aside and writes with a record file of its own. This editor,
    // which had opened the damaged one and waited for its lock, is granted
    // that lock once the other lets the file go: it must wait for the lock of
    // the record the path names now, and leave the other's live record alone
    // (its load finds nothing to put back; its save goes after the other's).
    for (const bool saves : {false, true}) {
        const std::string what = saves ? "a save" : "a load";
        const QByteArray original = PatternImage(27000);
        const TempSave file(original);
        LoadImage(LoadedSave, file);
        const EditorState loaded{LoadedSave};
        LeaveRecord(file.Path, original.size(), {{300, original.mid(300, 6), QByteArray(6, 'z')}});
        const QString recordPath = RecordPath(file.Path);
        QByteArray damaged = ReadFile(recordPath);
        damaged.chop(1);
        ASSERT_TRUE(WriteFile(recordPath, damaged));

        LoadedSave.Data.ItemCounts[0] = 11; // the other editor's edit
        // Stops holding the damaged record's lock (at its first read), then
        // holding its own record's (at its first write into the save).
        SlowEditor other(
            [&, reads = 0, writes = 0](FileIo::Operation op, const QString& path) mutable {
                return (path == recordPath && op == FileIo::Operation::Read && ++reads == 1) ||
                       (path == file.Path && op == FileIo::Operation::Write && ++writes == 1);
            });
        loaded.PutBack();
        LoadedSave.Data.ItemCounts[4] = 44; // this editor's
        Seams().RecordLockWait = std::chrono::milliseconds(60000);
        int busy = 0;
        Seams().RecordLockBusy = [&] {
            if (++busy == 1) {
                // The other editor sets the damaged record aside and lets its
                // file go, and holds the lock of its own record file.
                other.GoOn();
                EXPECT_TRUE(other.NextStop()) << what;
            } else {
                other.GoOn(); // its write ends while this one waits for it
            }
        };
        std::optional<QString> notice;
        if (saves) {
            notice = WriteSave(LoadedSave, [] { return true; });
        } else {
            const QString loadNotice = Load(file.Path);
            notice = loadNotice.isEmpty() ? std::nullopt : std::optional(loadNotice);
        }
        Seams().RecordLockBusy = nullptr;
        ASSERT_TRUE(other.Finish()) << what << ": the other editor's save";
        EXPECT_EQ(notice, std::nullopt) << what;
        EXPECT_GT(busy, 1) << what << ": waited for the other's own record";
        EXPECT_EQ(SetAside().size(), 1) << what << ": only the damaged record is set aside";
        QByteArray expected = original;
        WriteS16Le(expected, ItemCountField(0), 11);
        if (saves) {
            WriteS16Le(expected, ItemCountField(4), 44);
        }
        EXPECT_EQ(file.Read(), expected) << what;
        EXPECT_EQ(PendingRollbackRecord(file.Path), std::nullopt) << what;
        for (const QString& name : SetAside()) {
            QFile::remove(QDir(RecordFolder()).filePath(name));
        }
    }
#endif
}

TEST_F(RecordIdentityTest, WithoutAnAbsoluteHomeNothingGoesIntoTheWorkingFolder) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the data folder there is the shell's local application data, not HOME's";
#else
    // Relative or empty XDG_DATA_HOME and HOME: the data folder is the user
    // database's home, or (with an absolute HOME) HOME's; never relative.
    const EnvironmentGuard dataHome{"XDG_DATA_HOME", "HOME"};
    const QString cwd = QDir::currentPath();
    QTemporaryDir game;
    QTemporaryDir ownHome;
    ASSERT_TRUE(QDir::setCurrent(game.path()));
    struct Case {
        const char* Xdg;
        const char* Home; // "*": the test's own absolute home
    };
    const Case cases[] = {{"", ""}, {"data", "home"}, {"./data", ""}, {"", "*"}, {"rel", "*"}};
    for (const Case c : cases) {
        const std::string what = std::string("XDG_DATA_HOME=") + c.Xdg + " HOME=" + c.Home;
        qputenv("XDG_DATA_HOME", c.Xdg);
        qputenv("HOME", std::string(c.Home) == "*" ? QFile::encodeName(ownHome.path())
                                                   : QByteArray(c.Home));
        for (const char* sub : {"rollback", "backups", "snapshots"}) {
            const QString folder = EditorDataFolder(QString::fromLatin1(sub));
            EXPECT_TRUE(QDir::isAbsolutePath(folder)) << what << ": " << folder.toStdString();
            EXPECT_FALSE(folder.startsWith(game.path())) << what;
            EXPECT_TRUE(folder.endsWith(QStringLiteral("/vormel-editor/") + QLatin1String(sub)))
                << what;
            if (std::string(c.Home) == "*") {
                EXPECT_EQ(folder, ownHome.path() + QStringLiteral("/.local/share/vormel-editor/") +
                                      QLatin1String(sub))
                    << what;
            }
        }
        if (std::string(c.Home) == "*") {
            // A real save with the usual folders: records and backups land in
            // the absolute home, nothing in the game's folder.
            {
                const SeamsGuard usualFolders;
                Seams().RecordFolder.clear();
                Seams().BackupFolder.clear();
                const TempSave file(PatternImage(27000));
                LoadImage(LoadedSave, file);
                EditEachTable(LoadedSave.Data);
                EXPECT_NO_THROW(WriteSave(LoadedSave)) << what;
            }
            EXPECT_EQ(FolderEntries(game.path()), QStringList()) << what;
            EXPECT_FALSE(FolderEntries(ownHome.path() +
                                       QStringLiteral("/.local/share/vormel-editor/rollback"))
                             .isEmpty())
                << what;
        }
    }
    ASSERT_TRUE(QDir::setCurrent(cwd));
#endif
}

TEST_F(RecordIdentityTest, TheDataFolderFollowsEachChangeOfTheEnvironment) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the data folder there is the shell's local application data";
#else
    // The folders are asked for on every load and save; each answer is the
    // environment's of that moment, whatever was asked before.
    const EnvironmentGuard dataHome{"XDG_DATA_HOME", "HOME"};
    const QTemporaryDir a;
    const QTemporaryDir b;
    struct Case {
        const QTemporaryDir* Xdg; // none: unset
        const QTemporaryDir* Home;
        QString Base;
    };
    const QString share = QStringLiteral("/.local/share");
    const Case cases[] = {{&a, &b, a.path()},
                          {&b, &b, b.path()},
                          {&a, &b, a.path()},
                          {nullptr, &b, b.path() + share},
                          {nullptr, &a, a.path() + share},
                          {&b, &a, b.path()}};
    for (const Case& c : cases) {
        if (c.Xdg != nullptr) {
            qputenv("XDG_DATA_HOME", QFile::encodeName(c.Xdg->path()));
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
        qputenv("HOME", QFile::encodeName(c.Home->path()));
        for (const char* sub : {"rollback", "backups", "rollback"}) {
            EXPECT_EQ(EditorDataFolder(QString::fromLatin1(sub)),
                      c.Base + QStringLiteral("/vormel-editor/") + QLatin1String(sub));
        }
    }
#endif
}

TEST_F(RecordIdentityTest, TheDecoderAcceptsOnlyRecordsOfSpansInsideTheSave) {
    const RecordContents record{FileIdentity{7, 9},
                                QStringLiteral("/saves/Save01.fts"),
                                RecordedWrite::Restore,
                                true,
                                26829,
                                26829,
                                {{10, "ab", "cd"}, {26827, "ef", "gh"}}};
    const QByteArray bytes = EncodeRecord(record);
    const auto decoded = DecodeRecord(bytes + QByteArray("leftover of a longer record"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->Identity, record.Identity);
    EXPECT_EQ(decoded->Path, record.Path);
    EXPECT_EQ(decoded->Write, RecordedWrite::Restore);
    EXPECT_TRUE(decoded->PutBackBegun);
    EXPECT_EQ(decoded->Spans.size(), 2u);
    EXPECT_EQ(EncodeRecord(*decoded), bytes);
    // Cut anywhere, it is no record.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_FALSE(DecodeRecord(bytes.left(cut)).has_value()) << cut;
    }
    // A stretch reaching one byte past the save's end.
    RecordContents past = record;
    past.Spans[1].Offset = 26828;
    EXPECT_FALSE(DecodeRecord(EncodeRecord(past)).has_value());
    // A put-back mark that is neither set nor clear.
    QByteArray badMark = bytes;
    badMark[badMark.size() - 1] = '\2';
    EXPECT_FALSE(DecodeRecord(badMark).has_value());
}

} // namespace
