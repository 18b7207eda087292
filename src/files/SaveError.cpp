/*
 * Turns a failed system call into the reason a message shows. A Windows code is first looked up in
 * a table of errno numbers, so that both platforms reach SystemErrorWords with the same numbers; a
 * code without a row keeps the system's text under Code 0, and SystemErrorReason returns that text
 * as it stands.
 */
#include "files/SaveError.h"

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <winerror.h>
#endif

#ifdef Q_OS_WIN

namespace {

struct WindowsCode {
    unsigned long Code;
    int Errno;
};

// The Windows codes of the failures that have their own words
// (SystemErrorWords).
constexpr WindowsCode kWindowsCodes[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_NETWORK_ACCESS_DENIED, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
#ifdef EDQUOT
    {ERROR_DISK_QUOTA_EXCEEDED, EDQUOT},
#endif
    {ERROR_CRC, EIO},
    {ERROR_SECTOR_NOT_FOUND, EIO},
    {ERROR_WRITE_FAULT, EIO},
    {ERROR_READ_FAULT, EIO},
    {ERROR_IO_DEVICE, EIO},
    {ERROR_FILE_TOO_LARGE, EFBIG},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_SHARING_VIOLATION, EBUSY}, // the game has the file open
    {ERROR_LOCK_VIOLATION, EBUSY},
};

} // namespace

SystemError WindowsSystemError(unsigned long code, const QString& text) {
    for (const WindowsCode& c : kWindowsCodes) {
        if (c.Code == code) {
            return SystemError{c.Errno, QString()};
        }
    }
    // Code 0 is what tells SystemErrorReason to use the text and look up no words.
    return SystemError{0, text};
}
#endif

QString SystemErrorReason(const SystemError& error) {
    if (error.Code == 0) {
        return error.Text;
    }
    // A number without words falls back to the C library's text, decoded from the local 8-bit
    // encoding.
    return SystemErrorWords(error.Code).value_or(QString::fromLocal8Bit(std::strerror(error.Code)));
}
