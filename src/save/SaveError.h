// The error that every file operation of the editor raises. Its message is
// ready to show to the user: it names the file and says what went wrong.
#pragma once

#include <QString>
#include <stdexcept>

class SaveFileError : public std::runtime_error {
public:
    explicit SaveFileError(const QString& message)
        : std::runtime_error(message.toStdString()), Message(message) {}

    QString Message;
};

// A write that failed part-way. Restored tells whether the bytes already
// written were put back, so that the file is as it was before.
class SaveWriteError : public SaveFileError {
public:
    SaveWriteError(const QString& message, bool restored)
        : SaveFileError(message), Restored(restored) {}

    bool Restored;
};
