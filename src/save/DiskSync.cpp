/*
 * Gives the positioned write, flush and rename calls one shape on Windows and POSIX. Failures come
 * back as -1 or false, with the reason left in the system's own error state, so LastError must be
 * asked before another call can overwrite it.
 */
#include "DiskSync.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
// windows.h names ReplaceFileW ReplaceFile; ours is another function.
#undef ReplaceFile
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace DiskSync {

#ifdef Q_OS_WIN

qint64 WriteAt(int handle, qint64 offset, const char* data, qint64 count) {
    OVERLAPPED at{};
    // The 64-bit offset is split in halves: 0x100000005 becomes OffsetHigh 1 and Offset 5.
    at.Offset = static_cast<DWORD>(static_cast<quint64>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<quint64>(offset) >> 32);
    DWORD written = 0;
    // A DWORD cannot hold every qint64 count, so one call writes at most 1 GiB. A request for 3
    // GiB returns 1073741824, and the caller has to go on from there.
    const auto chunk = static_cast<DWORD>(std::min<qint64>(count, qint64(1) << 30));
    if (WriteFile(reinterpret_cast<HANDLE>(_get_osfhandle(handle)), data, chunk, &written, &at) ==
        0) {
        return -1;
    }
    return written;
}

bool FlushFile(int handle) {
    return _commit(handle) == 0;
}

bool ReplaceFile(const QString& from, const QString& to) {
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    return MoveFileExW(source.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool FlushFolder(const QString&) {
    // Windows has no flush of a folder's entries: NTFS journals them, and the
    // rename above asks to be written through before it returns.
    return true;
}

#else

qint64 WriteAt(int handle, qint64 offset, const char* data, qint64 count) {
    // May also write fewer bytes than asked, so the caller must use the returned count.
    return ::pwrite(handle, data, static_cast<std::size_t>(count), static_cast<off_t>(offset));
}

bool FlushFile(int handle) {
    return ::fsync(handle) == 0;
}

bool ReplaceFile(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool FlushFolder(const QString& folder) {
    // O_DIRECTORY makes the open fail on anything but a folder.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return false;
    }
    const bool flushed = ::fsync(fd) == 0;
    // close may change errno, so the value from fsync is kept across it for LastError.
    const int error = errno;
    ::close(fd);
    errno = error;
    return flushed;
}

#endif

QString LastError() {
    return qt_error_string(); // errno, or on Windows the system's last error
}

} // namespace DiskSync
