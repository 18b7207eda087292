#include "cli/InputFile.h"

#include "files/FileNames.h"
#include "files/SaveError.h"

#include <cerrno>

#ifdef Q_OS_WIN
#include <QCoreApplication>
#include <QFileInfo>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

QString ArgumentText(const QByteArray& bytes) {
    return FileNames::Text(bytes);
}

QString EditorPath(const FileName& name) {
#ifdef Q_OS_WIN
    return name.Native;
#else
    return FileNames::Text(name.Native);
#endif
}

#ifdef Q_OS_WIN

QStringList CommandLineArguments(int, char**) {
    return QCoreApplication::arguments();
}

FileName FileNameOf(const QString& argument) {
    return {argument, ShownPath(argument)};
}

void HoldClosedStandardStreams() {}

#else

QStringList CommandLineArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << ArgumentText(QByteArray(argv[i]));
    }
    return arguments;
}

FileName FileNameOf(const QString& argument) {
    const QByteArray bytes = FileNames::Bytes(argument);
    // A POSIX path is in the system's separators already, as ShownPath would
    // give it back; not calling it spares diff the pages of QDir.
    return {bytes, QString::fromUtf8(bytes)};
}

void HoldClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = ::open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

#endif

// The file is opened by its native name, so that every name the command line
// gives opens, through the save core's one system unit.
InputFile::InputFile(const FileName& name) : Name_(name) {
    SystemError error;
    if (!File_.Open(Name_.Native, false, error)) {
#ifdef Q_OS_WIN
        if (error.Code == EISDIR) { // a folder does not open on Windows
            throw SaveFileError(NotRegularFileMessage(Name_.Shown));
        }
        if (!QFileInfo::exists(Name_.Native)) {
            error = SystemError{ENOENT, QString()};
        }
#endif
        Fail(FileAction::Open, SystemErrorReason(error));
    }
    if (!File_.IsRegular()) {
        throw SaveFileError(NotRegularFileMessage(Name_.Shown));
    }
}

InputFile::~InputFile() = default;

void InputFile::Read(qint64 offset, char* data, qint64 count) {
    SystemError error;
    const qint64 n = File_.ReadAt(offset, data, count, error);
    if (n < count) {
        Fail(FileAction::Read, n < 0 ? SystemErrorReason(error) : EndsEarlyReason());
    }
}

void InputFile::Fail(FileAction what, const QString& reason) const {
    throw SaveFileError(FileErrorMessage(Name_.Shown, what, reason));
}
