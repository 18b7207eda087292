#include "files/FileLock.h"

#include <QtGlobal>
#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#endif

namespace SystemFile {

#ifdef Q_OS_WIN

LockResult TryLockExclusive(int handle, SystemError& error) {
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
    if (h == INVALID_HANDLE_VALUE) {
        error = SystemError{EBADF, QString()};
        return LockResult::Failed;
    }
    // A byte no record reaches: a Windows lock is mandatory for the bytes
    // it covers, and the record's own bytes stay readable this way.
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = 0x7FFFFFFF;
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0) {
        return LockResult::Locked;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
        return LockResult::Busy;
    }
    error = WindowsSystemError(code, qt_error_string(static_cast<int>(code)));
    return LockResult::Failed;
}

#else // POSIX

LockResult TryLockExclusive(int handle, SystemError& error) {
    while (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return LockResult::Busy;
        }
        if (errno != EINTR) {
            error = SystemError{errno, QString()};
            return LockResult::Failed;
        }
    }
    return LockResult::Locked;
}

#endif

} // namespace SystemFile
