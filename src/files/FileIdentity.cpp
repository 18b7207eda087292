/*
 * Finds out which file a handle or path stands for, as a volume and index that can be compared,
 * and what path the system itself gives it. Windows and POSIX have their own versions of the same
 * functions, chosen when compiling. The identity functions return false and fill in the error,
 * while ResolvedPath reports none: it tries the whole path, then the folder with the file name put
 * back, and at last the cleaned absolute path. So a save that is gone still resolves.
 */
#include "files/FileIdentity.h"

#include "files/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <io.h>
#include <string>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace SystemFile {

#ifdef Q_OS_WIN

namespace {

bool IdentityOfWindowsHandle(HANDLE handle, FileIdentity& identity, SystemError& error) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info) == 0) {
        error = WindowsSystemError(GetLastError(), qt_error_string());
        return false;
    }
    identity.Volume = info.dwVolumeSerialNumber;
    // The system gives the index in two halves: high 1 and low 2 make 0x100000002.
    identity.Index = (static_cast<quint64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

} // namespace

bool IdentityOfHandle(int handle, FileIdentity& identity, SystemError& error) {
    // The Windows handle still belongs to the C runtime's descriptor, so it must not be closed
    // here.
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
    if (h == INVALID_HANDLE_VALUE) {
        error = SystemError{EBADF, QString()};
        return false;
    }
    return IdentityOfWindowsHandle(h, identity, error);
}

bool IdentityOfPath(const QString& path, FileIdentity& identity, SystemError& error) {
    // No access asked for: opens whatever the path names without sharing
    // trouble, a folder too, and reparse points followed.
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE h =
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = WindowsSystemError(GetLastError(), qt_error_string());
        return false;
    }
    // The error is taken inside this call, before CloseHandle could change the system's last
    // error.
    const bool known = IdentityOfWindowsHandle(h, identity, error);
    CloseHandle(h);
    return known;
}

namespace {

// The final path of the handle, without the "\\?\" that the system puts
// before it ("\\?\UNC\server\share" for a share: "//server/share"); empty
// where the system does not give one.
QString FinalPathOfHandle(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    // The second attempt uses the room the first asked for. A path of 300 characters first gives
    // 301, then 300, which is less than the new size and so counts as success. A path that has
    // grown again in between gives an empty result.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD n =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) {
            return QString();
        }
        if (n < path.size()) {
            QString text = QString::fromWCharArray(path.data(), static_cast<qsizetype>(n));
            // The longer prefix must be tested first: a share's path also starts with the shorter
            // one, and cutting only that would leave "UNC" at its front.
            if (text.startsWith(QLatin1String("\\\\?\\UNC\\"))) {
                text = QStringLiteral("\\\\") + text.mid(8);
            } else if (text.startsWith(QLatin1String("\\\\?\\"))) {
                text = text.mid(4);
            }
            return QDir::fromNativeSeparators(text);
        }
        path.resize(n); // n counts the terminating zero when the room was short
    }
    return QString();
}

// The final path of what path names now (a folder too), or empty.
QString FinalPathOfPath(const QString& path) {
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE h =
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return QString();
    }
    const QString named = FinalPathOfHandle(h);
    CloseHandle(h);
    return named;
}

} // namespace

QString ResolvedPath(const QString& path, int handle) {
    QString named;
    // The open handle is asked first, since it stands for the opened file even if the path names
    // another by now. A negative handle means there is none.
    if (handle >= 0) {
        const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
        if (h != INVALID_HANDLE_VALUE) {
            named = FinalPathOfHandle(h);
        }
    }
    if (named.isEmpty()) {
        named = FinalPathOfPath(path);
    }
    if (!named.isEmpty()) {
        return named;
    }
    const QFileInfo info(path);
    // The file itself could not be resolved, perhaps because it is gone, but its folder may still
    // be. A drive's root already ends in a slash, so no second one is added below.
    const QString folder = FinalPathOfPath(info.absolutePath());
    if (folder.isEmpty()) {
        return QDir::cleanPath(info.absoluteFilePath());
    }
    return folder.endsWith(QLatin1Char('/')) ? folder + info.fileName()
                                             : folder + QLatin1Char('/') + info.fileName();
}

#else // POSIX

namespace {

// An inode number is unique only within its device, so both are needed to tell files apart.
void IdentityOfStat(const struct stat& st, FileIdentity& identity) {
    identity.Volume = static_cast<quint64>(st.st_dev);
    identity.Index = static_cast<quint64>(st.st_ino);
}

} // namespace

bool IdentityOfHandle(int handle, FileIdentity& identity, SystemError& error) {
    struct stat st {};
    if (::fstat(handle, &st) != 0) {
        error = SystemError{errno, QString()};
        return false;
    }
    IdentityOfStat(st, identity);
    return true;
}

bool IdentityOfPath(const QString& path, FileIdentity& identity, SystemError& error) {
    struct stat st {};
    // stat follows links, so a link and its target have the same identity.
    if (::stat(FileNames::Bytes(path).constData(), &st) != 0) {
        error = SystemError{errno, QString()};
        return false;
    }
    IdentityOfStat(st, identity);
    return true;
}

namespace {

// The path realpath gives for path, or empty.
QString RealPath(const QString& path) {
    // realpath fails when any part of the path is missing. Given no buffer it allocates the
    // result, which is freed below once the text has been copied.
    char* real = ::realpath(FileNames::Bytes(path).constData(), nullptr);
    if (real == nullptr) {
        return QString();
    }
    const QString text = FileNames::Text(QByteArray(real));
    std::free(real);
    return text;
}

} // namespace

// The handle is not used here: the answer is what the path names now.
QString ResolvedPath(const QString& path, int) {
    const QString real = RealPath(path);
    if (!real.isEmpty()) {
        return real;
    }
    const QFileInfo info(path);
    // For a missing "/link/a.sav" where "/link" leads to "/data", this gives "/data", and the
    // result is "/data/a.sav". In the root folder the result is "/a.sav", without a doubled slash.
    const QString folder = RealPath(info.absolutePath());
    if (folder.isEmpty()) {
        // With the folder missing too, the path is only tidied as text, and links in it stay
        // unresolved.
        return QDir::cleanPath(info.absoluteFilePath());
    }
    return folder.endsWith(QLatin1Char('/')) ? folder + info.fileName()
                                             : folder + QLatin1Char('/') + info.fileName();
}

#endif

} // namespace SystemFile
