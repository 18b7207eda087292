// The error that every file operation of the editor raises. Its message is
// ready to show to the user: it names the file and says what went wrong.
#pragma once

#include "files/Messages.h"

#include <QString>
#include <stdexcept>

// Why a system call failed: the system's error number (errno) where the
// system gives one, else 0 and the system's own text.
struct SystemError {
    int Code = 0;
    QString Text;
};

// The reason a message gives for a system error: Japanese words for the
// failures players meet (a missing file, no permission, a full disk and the
// like: SystemErrorWords), the system's own text for the rest.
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

class SaveFileError : public std::runtime_error {
public:
    explicit SaveFileError(const QString& message)
        : std::runtime_error(message.toStdString()), Message(message) {}

    QString Message;
};
