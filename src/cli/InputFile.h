// The files that vormel-save reads: named by exactly the bytes the shell gave
// (so that every existing file can be named, whatever its name's encoding),
// opened for reading without ever blocking, and regular files only.
#pragma once

#include "files/SystemFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A file named on the command line.
struct FileName {
    // The name as the system takes it: the bytes of the command line on
    // POSIX, the wide text on Windows.
#ifdef Q_OS_WIN
    QString Native;
#else
    QByteArray Native;
#endif
    // The name as messages and reports show it; a byte that is not UTF-8
    // text shows as U+FFFD.
    QString Shown;
};

// The program's command line as text that keeps every byte. On POSIX a byte
// of argv that is not part of valid UTF-8 becomes the lone surrogate U+DC00 +
// the byte's value, U+DC80..U+DCFF (no valid text holds one, so FileNameOf
// gets the byte back); on Windows these are Qt's wide arguments.
QStringList CommandLineArguments(int argc, char** argv);

// The path by which the editor's file operations (ReadSave, WriteSave, the
// restore) open the file: the editor's one conversion of names, which keeps
// every byte of a name that is not UTF-8 (a folder unpacked from a Japanese
// Windows archive).
QString EditorPath(const FileName& name);

// One argument as CommandLineArguments turns it into text (POSIX).
QString ArgumentText(const QByteArray& bytes);

// The file that an argument of CommandLineArguments names. Any ordinary path
// names its file as QFile would.
FileName FileNameOf(const QString& argument);

// Gives each closed standard stream (input, output, error) a descriptor that
// cannot be written, before anything else opens a file: otherwise the next
// file opened would take its number, and the report would go to that file.
// A report to a closed output then fails as it should. Nothing on Windows.
void HoldClosedStandardStreams();

// One file open for reading. Every failure raises SaveFileError with a
// message naming the file, worded as the editor's. The file is closed when
// the object goes.
class InputFile {
public:
    explicit InputFile(const FileName& name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    qint64 Size() const { return File_.Size(); }
    // Reads exactly count bytes at offset into data; a shorter read is an
    // error.
    void Read(qint64 offset, char* data, qint64 count);

    const QString& Shown() const { return Name_.Shown; }

private:
    [[noreturn]] void Fail(FileAction what, const QString& reason) const;

    FileName Name_;
    SystemFile::ExistingFile File_;
};
