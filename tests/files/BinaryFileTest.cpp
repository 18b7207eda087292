// Opening odd files and the reasons that system errors give.
#include "files/BinaryFile.h"
#include "SaveFixture.h"
#include "files/SaveError.h"
#include "save/OpenSave.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <winerror.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The save these tests have open, as the editor would have it.
OpenSave LoadedSave;

} // namespace
#endif

using namespace Fixture;

namespace {

// The message of opening the file at path, or empty when it opened.
[[maybe_unused]] QString OpenMessage(const QString& path, BinaryFile::Mode mode) {
    try {
        BinaryFile file(path, mode);
        return QString();
    } catch (const SaveFileError& error) {
        return error.Message;
    }
}

} // namespace

#ifndef Q_OS_WIN

// A FIFO with no writer, a device and a folder are refused as saves, and the
// open never waits. Each open runs beside the test: should one wait, the test
// opens the FIFO's other end to let it go, and fails.
TEST(BinaryFileTest, OnlyRegularFilesOpenAndNothingWaits) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("Save1.fts"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.filePath(QStringLiteral("Save2.fts"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
    const QString folder = dir.filePath(QStringLiteral("Save9.fts"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString regular = dir.filePath(QStringLiteral("Save3.fts"));
    ASSERT_TRUE(WriteFile(regular, PatternImage()));
    const QString link = dir.filePath(QStringLiteral("Save4.fts"));
    ASSERT_TRUE(QFile::link(regular, link));

    const struct {
        const char* What;
        QString Path;
        bool Opens;
    } cases[] = {
        {"a FIFO without a writer", fifo, false},
        {"a link to a device", device, false},
        {"a folder", folder, false},
        {"a regular file", regular, true},
        {"a link to a regular file", link, true},
    };
    for (const auto& c : cases) {
        for (const auto mode : {BinaryFile::Mode::Read, BinaryFile::Mode::ReadWrite}) {
            const std::string where =
                std::string(c.What) + (mode == BinaryFile::Mode::Read ? ", read" : ", read-write");
            auto opened = std::async(std::launch::async, [&] { return OpenMessage(c.Path, mode); });
            if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
                const int writer =
                    ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                opened.wait();
                ::close(writer);
                ADD_FAILURE() << where << ": the open waited";
                continue;
            }
            const QString message = opened.get();
            if (c.Opens) {
                EXPECT_TRUE(message.isEmpty()) << where << ": " << message.toStdString();
            } else {
                EXPECT_EQ(message, NotRegularFileMessage(c.Path)) << where;
            }
        }
    }

    // A load of the FIFO is refused the same way and changes nothing in memory.
    LoadedSave = OpenSave{};
    LoadedSave.Data.ItemCounts[0] = 7;
    LoadedSave.Data.SavePath = fifo;
    try {
        ReadSave(LoadedSave);
        ADD_FAILURE() << "a FIFO loaded";
    } catch (const SaveFileError& error) {
        EXPECT_EQ(error.Message, NotRegularFileMessage(fifo));
    }
    EXPECT_EQ(LoadedSave.Data.ItemCounts[0], 7);
}

// A save whose writes the system refuses for good (a file-size limit below
// the offsets written) reports the system's real reason, in Japanese.
TEST(BinaryFileTest, AWriteRefusedBySizeLimitSaysSo) {
    const TempSave file(PatternImage());
    LoadImage(LoadedSave, file);
    RenameFleet(LoadedSave.Data, 15, QStringLiteral("上限艦隊"));
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        WriteSave(LoadedSave);
    } catch (const SaveFileError& error) {
        message = error.Message;
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, WriteFailedMessage(
                           WriteFailure::PutBack,
                           FileErrorMessage(file.Path, FileAction::Write, SystemErrorReason(EFBIG)),
                           kSaveWords))
        << message.toStdString();
    EXPECT_EQ(file.Read(), PatternImage());
}

// A whole file written anew keeps the permission bits of the file it
// replaces, and leaves no temporary file beside it.
TEST(BinaryFileTest, AReplacedFileKeepsItsPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("C42.BaK"));
    ASSERT_TRUE(WriteFile(path, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    WriteWholeFile(path, PatternImage(100));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(path), PatternImage(100));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("C42.BaK")});
}

#endif

// Failures of the open name the real reason, also where the path itself is
// at fault, in the same words on every system.
TEST(BinaryFileTest, OpenFailuresGiveTheRealReason) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.fts"));
    ASSERT_TRUE(WriteFile(plain, PatternImage()));
    const struct {
        const char* What;
        QString Path;
        int Error; // the failure whose words the reason gives
    } cases[] = {
        {"a missing file", dir.filePath(QStringLiteral("Save7.fts")), ENOENT},
#ifdef Q_OS_WIN
        // Windows finds no such path.
        {"a file where a folder should be", plain + QStringLiteral("/Save1.fts"), ENOENT},
#else
        // (How Windows words a name too long depends on the file system.)
        {"a name longer than the system allows",
         dir.filePath(QString(300, QLatin1Char('x')) + QStringLiteral(".fts")), ENAMETOOLONG},
        {"a file where a folder should be", plain + QStringLiteral("/Save1.fts"), ENOTDIR},
#endif
    };
    for (const auto& c : cases) {
        const QString message = OpenMessage(c.Path, BinaryFile::Mode::ReadWrite);
        EXPECT_EQ(message, FileErrorMessage(c.Path, FileAction::Open, SystemErrorReason(c.Error)))
            << c.What;
    }
}

// The reasons players meet read in Japanese; any other keeps the system's
// own text.
TEST(BinaryFileTest, SystemReasonsInTheProgramsWords) {
    const int japanese[] = {
        ENOENT, EACCES, EPERM, EROFS, ENOSPC, EIO, EFBIG, ENAMETOOLONG, EISDIR, ENOTDIR, EBUSY,
#ifdef EDQUOT
        EDQUOT,
#endif
    };
    for (const int code : japanese) {
        const QString reason = SystemErrorReason(code);
        EXPECT_FALSE(reason.isEmpty()) << "errno " << code;
        EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            << "errno " << code << ": " << reason.toStdString();
    }
    for (const int code : {EXDEV, EMFILE, ELOOP}) {
        EXPECT_EQ(SystemErrorReason(code), QString::fromLocal8Bit(std::strerror(code)))
            << "errno " << code;
    }
    // Where the system gives text and no number (Windows), the text is kept.
    EXPECT_EQ(SystemErrorReason(SystemError{0, QStringLiteral("Access is denied.")}),
              QStringLiteral("Access is denied."));
#ifdef Q_OS_WIN
    // Windows' codes of the same failures read as their errno; any other
    // keeps the system's text.
    const struct {
        unsigned long Code;
        int Errno;
    } windows[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT},
        {ERROR_PATH_NOT_FOUND, ENOENT},
        {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_WRITE_PROTECT, EROFS},
        {ERROR_DISK_FULL, ENOSPC},
        {ERROR_CRC, EIO},
        {ERROR_SHARING_VIOLATION, EBUSY},
        {ERROR_LOCK_VIOLATION, EBUSY},
        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    };
    for (const auto& w : windows) {
        EXPECT_EQ(SystemErrorReason(WindowsSystemError(w.Code, QStringLiteral("text"))),
                  SystemErrorReason(w.Errno))
            << "Windows error " << w.Code;
    }
    EXPECT_EQ(SystemErrorReason(WindowsSystemError(ERROR_INVALID_FUNCTION,
                                                   QStringLiteral("Incorrect function."))),
              QStringLiteral("Incorrect function."));
#endif
}
