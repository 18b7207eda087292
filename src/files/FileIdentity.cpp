#include "files/FileIdentity.h"

#include "files/FileNames.h"

#include <QDir>
#include <QFile>
#include <cerrno>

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
    identity.Index = (static_cast<quint64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

} // namespace

bool IdentityOfHandle(int handle, FileIdentity& identity, SystemError& error) {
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
    const bool known = IdentityOfWindowsHandle(h, identity, error);
    CloseHandle(h);
    return known;
}

#else // POSIX

namespace {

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
    if (::stat(FileNames::Bytes(path).constData(), &st) != 0) {
        error = SystemError{errno, QString()};
        return false;
    }
    IdentityOfStat(st, identity);
    return true;
}

#endif

} // namespace SystemFile
