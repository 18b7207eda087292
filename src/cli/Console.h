// The console of a Windows command prompt. It shows the UTF-8 bytes that
// vormel-save writes to a file or a pipe as mojibake: it takes text as UTF-16
// through WriteConsoleW. A terminal elsewhere takes the UTF-8 bytes as they
// are, so there no stream counts as a console.
#pragma once

#include <QStringView>
#include <functional>

namespace Console {

// Whether the file descriptor (the standard output or error) is a console.
bool IsConsole(int fd);

// Writes the text to the console that fd is. Whether all of it was written.
bool Write(int fd, QStringView text);

// For tests: every stream counts as a console, and what goes to one comes
// here instead. Unset in the program.
std::function<bool(int fd, QStringView text)>& OutputSeam();

} // namespace Console
