/*
 * Finds the words a message gives as the reason for a failed system call. An errno listed in the
 * first table gets its Japanese words, and another nonzero one the C library's text. On Windows an
 * error code first goes through a second table to an errno, and a code not listed there travels as
 * 0 with the text it came with.
 */
#include "save/SaveError.h"

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <winerror.h>
#endif

namespace {

struct ReasonWords {
    int Code;
    // Null-terminated UTF-16: it is read without a length.
    const char16_t* Words;
};

// The failures a player meets, in the program's own words.
constexpr ReasonWords kReasons[] = {
    {ENOENT, u"ファイルまたはフォルダーがありません"},
    {EACCES, u"アクセスが許可されていません"},
    {EPERM, u"この操作は許可されていません"},
    {EROFS, u"読み取り専用のファイルシステムです"},
    {ENOSPC, u"ディスクの空きがありません"},
#ifdef EDQUOT
    {EDQUOT, u"ディスクの使用量の制限を超えています"},
#endif
    {EIO, u"ディスクの入出力エラーです"},
    {EFBIG, u"ファイルの大きさの上限を超えています"},
    {ENAMETOOLONG, u"ファイル名またはパスが長すぎます"},
    {EISDIR, u"フォルダーです"},
    {ENOTDIR, u"パスの途中にフォルダーでないものがあります"},
    {EBUSY, u"ほかのプログラムが使用中です"},
#ifdef ETXTBSY
    {ETXTBSY, u"ほかのプログラムが使用中です"},
#endif
};

#ifdef Q_OS_WIN
struct WindowsCode {
    unsigned long Code;
    // Must be an errno that kReasons lists: a match drops the system's text, so another value
    // would end in strerror's words. Several codes may share one: ERROR_DISK_FULL and
    // ERROR_HANDLE_DISK_FULL both give ENOSPC.
    int Errno;
};

// The Windows codes of the failures above.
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
#endif

} // namespace

#ifdef Q_OS_WIN
SystemError WindowsSystemError(unsigned long code, const QString& text) {
    for (const WindowsCode& c : kWindowsCodes) {
        if (c.Code == code) {
            return SystemError{c.Errno, QString()};
        }
    }
    return SystemError{0, text};
}
#endif

QString SystemErrorReason(const SystemError& error) {
    // The text may be empty here; FileErrorMessage then puts its own words for an unknown error.
    if (error.Code == 0) {
        return error.Text;
    }
    for (const ReasonWords& r : kReasons) {
        if (r.Code == error.Code) {
            return QString::fromUtf16(r.Words);
        }
    }
    // strerror answers in the locale's encoding, not always UTF-8.
    return QString::fromLocal8Bit(std::strerror(error.Code));
}
