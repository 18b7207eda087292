// The error that every file operation of the editor raises. Its message is
// ready to show to the user: it names the file and says what went wrong.
#pragma once

#include "save/FileNames.h"

#include <QDir>
#include <QString>
#include <stdexcept>

// A file's path as the user's messages show it, in the system's own
// separators, a byte of the name that is no text as U+FFFD.
inline QString ShownPath(const QString& path) {
    return QDir::toNativeSeparators(FileNames::Shown(path));
}

// The message of a failed operation on a file: what could not be done, and
// the system's reason.
inline QString FileErrorMessage(const QString& path, const QString& what, const QString& reason) {
    return QStringLiteral("ファイル「%1」を%2。\n理由：%3")
        .arg(ShownPath(path), what,
             reason.isEmpty() ? QStringLiteral("不明な入出力エラー") : reason);
}

// Why a system call failed: the system's error number (errno) where the
// system gives one, else 0 and the system's own text.
struct SystemError {
    int Code = 0;
    QString Text;
};

// The reason a message gives for a system error: Japanese words for the
// failures players meet (a missing file, no permission, a full disk and the
// like), the system's own text for the rest.
QString SystemErrorReason(const SystemError& error);
inline QString SystemErrorReason(int code) {
    return SystemErrorReason(SystemError{code, QString()});
}

#ifdef Q_OS_WIN
// The SystemError of a Windows error code (GetLastError()): the errno of the
// same failure where there is one, so that its reason has the same words as
// on POSIX, else text (the system's own, as Qt gives it).
SystemError WindowsSystemError(unsigned long code, const QString& text);
#endif

// The message that refuses a file that is no regular file (a folder, a
// FIFO, a device): nothing is read from it.
QString NotRegularFileMessage(const QString& path);

// The message that refuses a file too short to hold every field of the save.
QString TooShortForSaveMessage(const QString& path, qint64 size);

class SaveFileError : public std::runtime_error {
public:
    explicit SaveFileError(const QString& message)
        : std::runtime_error(message.toStdString()), Message(message) {}

    QString Message;
};

// A write that failed part-way. Restored tells whether the bytes already
// written were put back, so that the file is as it was before; Wrote
// whether any byte of the file had changed at all.
class SaveWriteError : public SaveFileError {
public:
    SaveWriteError(const QString& message, bool restored, bool wrote = true)
        : SaveFileError(message), Restored(restored), Wrote(wrote) {}

    bool Restored;
    bool Wrote;
};
