/*
 * Tells whether a stream is a console and writes UTF-16 text to it. Both functions ask OutputSeam
 * first: a function set there claims every descriptor and takes the text. Without one, Windows is
 * asked about the handle behind the descriptor, and other platforms answer false to both.
 */
#include "cli/Console.h"

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#endif

namespace Console {

std::function<bool(int fd, QStringView text)>& OutputSeam() {
    static std::function<bool(int fd, QStringView text)> seam;
    return seam;
}

#ifdef Q_OS_WIN

namespace {

HANDLE HandleOf(int fd) {
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

} // namespace

bool IsConsole(int fd) {
    if (OutputSeam()) {
        return true;
    }
    DWORD mode = 0;
    const HANDLE handle = HandleOf(fd);
    // GetConsoleMode fails for files and pipes, which is the whole test; mode itself goes unused.
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool Write(int fd, QStringView text) {
    if (const auto& sink = OutputSeam()) {
        return sink(fd, text);
    }
    const HANDLE handle = HandleOf(fd);
    // Pieces the console takes in one call (it may refuse very long ones).
    constexpr qsizetype kPiece = 8192;
    while (!text.isEmpty()) {
        qsizetype size = text.size() < kPiece ? text.size() : kPiece;
        // With 10000 units and a high surrogate at index 8191, the pieces are 8191 and 1809 units.
        if (size < text.size() && text[size - 1].isHighSurrogate()) {
            --size; // a surrogate pair stays in one piece
        }
        DWORD written = 0;
        // Zero units written counts as failure, since the loop would otherwise never end.
        if (WriteConsoleW(handle, text.utf16(), static_cast<DWORD>(size), &written, nullptr) == 0 ||
            written == 0) {
            return false;
        }
        text = text.mid(written);
    }
    return true;
}

#else

bool IsConsole(int) {
    return static_cast<bool>(OutputSeam());
}

bool Write(int fd, QStringView text) {
    const auto& sink = OutputSeam();
    return sink && sink(fd, text);
}

#endif

} // namespace Console
