/*
 * Carries out the editor's file operations twice over, with Qt and Win32 calls on Windows and with
 * file descriptors on POSIX, behind the same interface. An ExistingFile is opened once, by Open or
 * OpenPrivate, which also fill in what its getters return; reads, writes, locks and flushes then
 * work on that open file. A ReplacingFile goes through Open, WriteAt, Finish and RenameIntoPlace
 * in this order, and a TempPath_ that is not empty tells its destructor that a temporary file is
 * still to be removed. The SystemError argument has a meaning only after a failing result, since
 * success does not clear it.
 */
#include "files/SystemFile.h"

#include "files/FileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <utility>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SystemFile {

// Pads the number to eight lower-case hex digits, the form that FinalNameOfTemporary looks for:
// 255 gives ".000000ff.tmp".
QString TemporaryPath(const QString& path, quint32 random) {
    return QStringLiteral("%1.%2.tmp").arg(path).arg(random, 8, 16, QLatin1Char('0'));
}

std::optional<QString> FinalNameOfTemporary(const QString& name) {
    // One dot, eight digits and the four characters of ".tmp" make 13.
    constexpr qsizetype kSuffix = 13; // ".<8 hex digits>.tmp"
    const qsizetype end = name.size() - kSuffix;
    // "Save01.bak.0badf00d.tmp" has 23 characters, so end is 10, the dot before the digits. The
    // test for end below 1 comes first: it keeps the index in range and refuses a name with
    // nothing before the suffix.
    if (end < 1 || name[end] != QLatin1Char('.') || !name.endsWith(QLatin1String(".tmp"))) {
        return std::nullopt;
    }
    const QStringView digits = QStringView(name).mid(end + 1, 8);
    // Upper-case digits are refused, because TemporaryPath writes lower-case ones only; a file
    // with such a name is not taken for a temporary file.
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
        })) {
        return std::nullopt;
    }
    return name.left(end);
}

#ifdef Q_OS_WIN

namespace {

// Why the Qt call on file just failed: the system's last error, in the
// program's words where it is one that players meet.
SystemError QtError(const QFileDevice& file) {
    const DWORD code = GetLastError(); // first, before any other call
    return WindowsSystemError(code, file.errorString());
}

// Flushes Qt's buffer and the system's to the disk.
bool FlushToDisk(QFileDevice& file, SystemError& error) {
    // Qt's buffer has to go first: the flush of the handle reaches only what the system has
    // already been given.
    if (!file.flush()) {
        error = QtError(file);
        return false;
    }
    return FlushHandle(file.handle(), error);
}

} // namespace

bool FlushHandle(int handle, SystemError& error) {
    // _commit reports its failure in errno, not as a Windows code, so the number goes into the
    // error without WindowsSystemError.
    if (_commit(handle) != 0) {
        error = SystemError{errno, QString()};
        return false;
    }
    return true;
}

bool RenameOver(const QString& from, const QString& to, SystemError& error) {
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails instead of becoming a
    // copy, which would not be one step.
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        error = SystemError{0, qt_error_string()}; // the system's last error
        return false;
    }
    return true;
}

bool RenameToNew(const QString& from, const QString& to, SystemError& error) {
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    // Without MOVEFILE_REPLACE_EXISTING the call itself refuses a name that is taken, so no
    // separate check is needed that another process could slip in behind.
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
        const DWORD code = GetLastError();
        // Both codes say that the name is taken. The table of WindowsSystemError has no row for
        // them, so they become EEXIST here, the number that POSIX gives for the same case.
        error = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS
                    ? SystemError{EEXIST, QString()}
                    : WindowsSystemError(code, qt_error_string(static_cast<int>(code)));
        return false;
    }
    return true;
}

bool FolderNames(const QString& folder, QStringList& names, SystemError& error) {
    const QDir dir(folder);
    // entryList gives an empty list for a missing folder just as for an empty one, so the folder
    // is looked for first.
    if (!dir.exists()) {
        error = SystemError{ENOENT, QString()};
        return false;
    }
    // QDir lists hidden and system entries only when asked to, hence the two extra filters.
    names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                          QDir::NoSort);
    return true;
}

bool FlushFolder(const QString&, SystemError&) {
    // NTFS journals a folder's entries, and RenameOver asks for its rename
    // to be written through before it returns.
    return true;
}

// QFile closes its file when it is destroyed, and the descriptor that OpenPrivate hands over as
// well, because of AutoCloseHandle.
ExistingFile::~ExistingFile() = default;

qint64 ReadStart(const QString& path, char* data, qint64 count, SystemError& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered | QIODevice::ExistingOnly)) {
        error = QtError(file);
        return -1;
    }
    // One read only: a file shorter than count gives fewer bytes, and an empty one gives 0, which
    // is no error.
    const qint64 n = file.read(data, count);
    if (n < 0) {
        error = QtError(file);
    }
    return n;
}

bool ExistingFile::Open(const QString& path, bool write, SystemError& error) {
    File_.setFileName(path);
    // Qt would create a missing file on a ReadWrite open; ExistingOnly forbids that. Unbuffered
    // passes reads and writes straight to the system, so that no old bytes are served from a
    // buffer of Qt's.
    QIODevice::OpenMode flags = QIODevice::Unbuffered | QIODevice::ExistingOnly;
    flags |= write ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    if (!File_.open(flags)) {
        error = QtError(File_); // before any other call sets another last error
        // A folder does not open on Windows; say what it is.
        if (QFileInfo(path).isDir()) {
            // Takes the place of the general error fetched above, so that the message can say that
            // the path is a folder.
            error = SystemError{EISDIR, QString()};
        }
        return false;
    }
    struct _stat64 st {};
    if (_fstat64(File_.handle(), &st) != 0) {
        error = SystemError{errno, QString()};
        return false;
    }
    Regular_ = (st.st_mode & _S_IFMT) == _S_IFREG;
    Size_ = st.st_size;
    Permissions_ = (st.st_mode & _S_IWRITE) != 0 ? 0666 : 0444; // the read-only attribute
    // The identity is asked of the open handle and not of the path, so it belongs to this file
    // even if the name has passed to another since.
    return IdentityOfHandle(File_.handle(), Identity_, error);
}

bool ExistingFile::OpenPrivate(const QString& path, bool write, bool create, SystemError& error) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link (a symbolic link, a
    // junction) as itself; FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so
    // that it can be told from a file.
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // OPEN_ALWAYS creates a missing file but leaves the contents of an existing one alone. All
    // three kinds of sharing are allowed, so another process may rename or remove the file while
    // it is open here; IsNamedBy tells whether that has happened.
    const HANDLE h = CreateFileW(
        name.c_str(), GENERIC_READ | (write ? GENERIC_WRITE : 0),
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        create ? OPEN_ALWAYS : OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = WindowsSystemError(GetLastError(), qt_error_string());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info) == 0) {
        error = WindowsSystemError(GetLastError(), qt_error_string());
        CloseHandle(h);
        return false;
    }
    // A folder or a link gets this far without an error and is told apart only by Regular_ being
    // false, so a caller has to ask IsRegular() before it uses the file.
    Regular_ = (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                         FILE_ATTRIBUTE_DEVICE)) == 0;
    // The size comes in two halves of 32 bits: a high part of 1 and a low part of 5 make
    // 4294967301. The file index below is put together in the same way.
    Size_ = (static_cast<qint64>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    Links_ = info.nNumberOfLinks;
    Identity_.Volume = info.dwVolumeSerialNumber;
    Identity_.Index = (static_cast<quint64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    // Ownership passes along in steps. Until this call succeeds, h must be closed with
    // CloseHandle; afterwards fd owns it and _close(fd) closes both; once File_ has opened fd,
    // File_ closes it. Closing h as well after that would close it twice.
    const int fd =
        _open_osfhandle(reinterpret_cast<intptr_t>(h), (write ? _O_RDWR : _O_RDONLY) | _O_BINARY);
    if (fd < 0) {
        error = SystemError{errno, QString()};
        CloseHandle(h);
        return false;
    }
    QIODevice::OpenMode flags = QIODevice::Unbuffered;
    flags |= write ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    if (!File_.open(fd, flags, QFileDevice::AutoCloseHandle)) {
        error = QtError(File_);
        _close(fd);
        return false;
    }
    return true;
}

LockResult ExistingFile::TryLock(SystemError& error) {
    return TryLockExclusive(File_.handle(), error);
}

bool ExistingFile::IsNamedBy(const QString& path) const {
    // The file ID of what the path names, a link opened as itself, against
    // that of the open file.
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // An access of 0 asks for the file's attributes only, so the check needs no right to read the
    // contents.
    const HANDLE h = CreateFileW(
        name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    const FileIdentity named{info.dwVolumeSerialNumber,
                             (static_cast<quint64>(info.nFileIndexHigh) << 32) |
                                 info.nFileIndexLow};
    // When the query failed, info still holds zeros, so known keeps them from being compared as if
    // they were an identity.
    return known && named == Identity_;
}

bool ExistingFile::Restat(SystemError& error) {
    struct _stat64 st {};
    if (_fstat64(File_.handle(), &st) != 0) {
        error = SystemError{errno, QString()};
        return false;
    }
    // Only the size is learnt anew; kind, permission bits, link count and identity stay as the
    // open found them.
    Size_ = st.st_size;
    return true;
}

qint64 ExistingFile::ReadAt(qint64 offset, char* data, qint64 count, SystemError& error) {
    if (!File_.seek(offset)) {
        error = QtError(File_);
        return -1;
    }
    qint64 done = 0;
    // One read may give less than was asked for, so the loop goes on behind what it has: with
    // count 10 and reads of 6 and 4, done runs 0, 6, 10. A read of 0 is the end of the file and
    // leaves a short count, not an error.
    while (done < count) {
        const qint64 n = File_.read(data + done, count - done);
        if (n < 0) {
            error = QtError(File_);
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

qint64 ExistingFile::WriteAt(qint64 offset, const char* data, qint64 count, SystemError& error) {
    if (!File_.seek(offset)) {
        error = QtError(File_);
        return -1;
    }
    qint64 done = 0;
    while (done < count) {
        const qint64 n = File_.write(data + done, count - done);
        // A write of 0 bytes counts as a failure too, since the loop would otherwise repeat it
        // without end.
        if (n <= 0) {
            error = QtError(File_);
            return -1;
        }
        done += n;
    }
    return done;
}

bool ExistingFile::Sync(SystemError& error) {
    return FlushToDisk(File_, error);
}

bool ExistingFile::SyncData(SystemError& error) {
    return Sync(error);
}

EntryKind KindOfEntry(const QString& path, SystemError& error, qint64* size) {
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE h = CreateFileW(
        name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Kept at once, because the file queries below may set another last error.
        const DWORD code = GetLastError();
        // A missing folder above it says "path not found": missing too,
        // unless what is there in the folder's place is no folder.
        const QFileInfo above(QFileInfo(path).absolutePath());
        // Take "a/b.txt". Without "a", the code is "path not found" and nothing stands in the
        // folder's place: Missing. Where "a" is a file, the condition fails and the next branch
        // answers ENOTDIR.
        if (code == ERROR_FILE_NOT_FOUND ||
            (code == ERROR_PATH_NOT_FOUND && !(above.exists() && !above.isDir()))) {
            return EntryKind::Missing;
        }
        if (code == ERROR_PATH_NOT_FOUND) {
            error = SystemError{ENOTDIR, QString()};
            return EntryKind::Failed;
        }
        error = WindowsSystemError(code, qt_error_string(static_cast<int>(code)));
        return EntryKind::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    if (!known) {
        // Fetched before CloseHandle, which may change the last error.
        error = WindowsSystemError(GetLastError(), qt_error_string());
    }
    CloseHandle(h);
    if (!known) {
        return EntryKind::Failed;
    }
    if (size != nullptr) {
        *size = static_cast<qint64>((static_cast<quint64>(info.nFileSizeHigh) << 32) |
                                    info.nFileSizeLow);
    }
    const DWORD special =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    // A second hard link makes a regular file Other, because a change to its contents would show
    // under the other name too.
    return (info.dwFileAttributes & special) == 0 && info.nNumberOfLinks == 1 ? EntryKind::File
                                                                              : EntryKind::Other;
}

bool ExistingFile::Resize(qint64 size, SystemError& error) {
    if (!File_.resize(size)) {
        error = QtError(File_);
        return false;
    }
    // Size() follows a Resize but not a WriteAt: after a write that lengthens the file, Restat is
    // needed to learn the new size.
    Size_ = size;
    return true;
}

ReplacingFile::~ReplacingFile() {
    if (!TempPath_.isEmpty()) {
        // Closed first, because Windows does not remove a file while a handle that does not share
        // deletion is open.
        File_.close();
        QFile::remove(TempPath_);
    }
}

bool ReplacingFile::Open(const QString& path, int permissions, SystemError& error) {
    Path_ = path;
    // Bits that were given are kept. With -1 and no file at path, -1 stays, which RenameIntoPlace
    // leaves alone. With -1 and a file there, its being writable decides between 0666 and 0444.
    Permissions_ = permissions >= 0 || !QFile::exists(path)
                       ? permissions
                       : (QFileInfo(path).isWritable() ? 0666 : 0444);
    // A fresh name beside the file; another one when it is taken. Qt opens
    // it without sharing its deletion, so that no other process removes it
    // while it is written.
    for (int attempt = 0; attempt < 100; ++attempt) {
        File_.setFileName(TemporaryPath(path, QRandomGenerator::global()->generate()));
        // NewOnly fails where the name exists, so two writers never share one temporary file.
        // TempPath_ is set only after the open has succeeded; otherwise the destructor could
        // remove a file that belongs to another.
        if (File_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            TempPath_ = File_.fileName();
            return true;
        }
        // If no file has the name, the open failed for a reason that another name would not cure,
        // such as a missing folder.
        if (!File_.exists()) {
            break;
        }
    }
    error = QtError(File_);
    return false;
}

bool ReplacingFile::WriteAt(qint64 offset, const char* data, qint64 count, SystemError& error) {
    // This file is opened with Qt's buffer, so a write that the disk refuses may show up only in a
    // later call or in the flush of Finish.
    if (!File_.seek(offset) || File_.write(data, count) != count) {
        error = QtError(File_);
        return false;
    }
    return true;
}

bool ReplacingFile::Finish(qint64 size, SystemError& error) {
    if (!File_.resize(size)) {
        error = QtError(File_);
        return false;
    }
    if (!FlushToDisk(File_, error)) {
        return false;
    }
    // The handle does not share deletion, and Windows would refuse to rename the file while it is
    // open. So Finish has to come before RenameIntoPlace.
    File_.close();
    return true;
}

bool ReplacingFile::RenameIntoPlace(SystemError& error, Placing placing) {
    if (!(placing == Placing::Replace ? RenameOver(TempPath_, Path_, error)
                                      : RenameToNew(TempPath_, Path_, error))) {
        return false;
    }
    // The temporary name is gone now, and the destructor must not look for it. After a failed
    // rename it stays set, and the destructor removes the file.
    TempPath_.clear();
    // Without write bits the file is read-only, as the file it copies; set
    // after the rename, so that a copy cut short can always be removed.
    if (Permissions_ >= 0 && (Permissions_ & 0222) == 0) {
        // Bits of 0444 have nothing in common with 0222 and lead here; 0644 leaves 0200, and the
        // file stays writable.
        QFile::setPermissions(Path_, QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    return true;
}

bool RemoveAbandonedFile(const QString& path) {
    // Fails while the writer's handle is open: it does not share deletion.
    return QFile::remove(path);
}

bool MakePrivateFolder(const QString& path, SystemError& error) {
    // mkpath makes the missing folders above as well, and a folder that is already there counts as
    // success.
    if (!QDir().mkpath(path)) {
        error = SystemError{0, QString()};
        return false;
    }
    return true;
}

#else // POSIX

namespace {

// To be called straight after the call that failed, before anything else can set errno.
SystemError Errno() {
    return SystemError{errno, QString()};
}

// Serves both directions: exactly one of in and out is given, and in decides. pread and pwrite
// take the offset with each call, so the descriptor's own position is neither used nor moved.
qint64 Transfer(int fd, qint64 offset, char* in, const char* out, qint64 count,
                SystemError& error) {
    qint64 done = 0;
    // A call may move only part of the bytes. With offset 100 and count 10, a first call that
    // moves 6 is followed by one for 4 bytes at 106.
    while (done < count) {
        const ssize_t n = in != nullptr
                              ? ::pread(fd, in + done, static_cast<size_t>(count - done),
                                        static_cast<off_t>(offset + done))
                              : ::pwrite(fd, out + done, static_cast<size_t>(count - done),
                                         static_cast<off_t>(offset + done));
        // A signal came before any byte was moved, so the same stretch is simply tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = Errno();
            return -1;
        }
        if (n == 0) {
            if (out != nullptr) { // a write that makes no progress
                error = SystemError{EIO, QString()};
                return -1;
            }
            break; // the end of the file
        }
        done += n;
    }
    return done;
}

// Whether fd is the file that path names now (no other has taken its name,
// and it has not been removed), links not followed.
bool IsFileAt(int fd, const QString& path) {
    // Device and inode number together name one file. The inode number cannot pass to a new file
    // during the comparison, because fd keeps the old one alive.
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(FileNames::Bytes(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Flushes the file with sync (fsync or fdatasync), again where a signal
// broke in.
bool SyncDescriptor(int fd, int (*sync)(int), SystemError& error) {
    while (sync(fd) != 0) {
        if (errno != EINTR) {
            error = Errno();
            return false;
        }
    }
    return true;
}

} // namespace

bool FlushHandle(int handle, SystemError& error) {
    return SyncDescriptor(handle, ::fsync, error);
}

bool RenameOver(const QString& from, const QString& to, SystemError& error) {
    // rename puts the new file in place in one step: another process finds the old file or the new
    // one under the name, never nothing. Both names must be on one file system, or it fails with
    // EXDEV.
    if (::rename(FileNames::Bytes(from).constData(), FileNames::Bytes(to).constData()) != 0) {
        error = Errno();
        return false;
    }
    return true;
}

bool RenameToNew(const QString& from, const QString& to, SystemError& error) {
    const QByteArray source = FileNames::Bytes(from);
    const QByteArray target = FileNames::Bytes(to);
#ifdef __linux__
    // The kernel checks the target and renames in a single step, so a file created at the last
    // moment is not overwritten.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0) {
        return true;
    }
    // EINVAL comes from a file system that does not know the flag, ENOSYS from a kernel without
    // the call; only these two go on to the way below. Any other error is final, EEXIST for a
    // taken name among them.
    if (errno != EINVAL && errno != ENOSYS) {
        error = Errno();
        return false;
    }
#endif
    // Where the file system has no rename that keeps a file in place: a
    // second name, which is never made over another, then the first goes.
    if (::link(source.constData(), target.constData()) != 0) {
        error = Errno();
        return false;
    }
    ::unlink(source.constData());
    return true;
}

bool FolderNames(const QString& folder, QStringList& names, SystemError& error) {
    DIR* dir = ::opendir(FileNames::Bytes(folder).constData());
    if (dir == nullptr) {
        error = Errno();
        return false;
    }
    // Emptied only once the folder is open, so a folder that cannot be opened leaves the caller's
    // list as it was.
    names.clear();
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // Only the exact names "." and ".." are passed over; ".profile" and "..a" are kept.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        names << FileNames::Text(QByteArray(name));
    }
    ::closedir(dir);
    return true;
}

bool FlushFolder(const QString& folder, SystemError& error) {
    // A folder opens for reading only, which is enough for fsync. O_DIRECTORY makes the open fail
    // where the path is no folder.
    const int fd = ::open(FileNames::Bytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = Errno();
        return false;
    }
    const bool flushed = FlushHandle(fd, error);
    ::close(fd);
    return flushed;
}

ExistingFile::~ExistingFile() {
    // An open that failed after the system gave a descriptor leaves it in Fd_, so it is closed
    // here too.
    if (Fd_ >= 0) {
        ::close(Fd_);
    }
}

qint64 ReadStart(const QString& path, char* data, qint64 count, SystemError& error) {
    // O_NONBLOCK keeps a FIFO without a writer from holding up the open, O_NOCTTY keeps a terminal
    // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs
    // started later.
    const int fd =
        ::open(FileNames::Bytes(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = Errno();
        return -1;
    }
    ssize_t n = 0;
    // The body is empty because the condition does the work: it reads once, and again only where a
    // signal broke in.
    while ((n = ::read(fd, data, static_cast<size_t>(count))) < 0 && errno == EINTR) {
    }
    if (n < 0) {
        // Taken before the close, which may set errno itself.
        error = Errno();
    }
    ::close(fd);
    return n;
}

bool ExistingFile::Open(const QString& path, bool write, SystemError& error) {
    return Open(FileNames::Bytes(path), write, error);
}

bool ExistingFile::Open(const QByteArray& name, bool write, SystemError& error) {
    return OpenDescriptor(name, write ? O_RDWR : O_RDONLY, error);
}

bool ExistingFile::OpenPrivate(const QString& path, bool write, bool create, SystemError& error) {
    // O_NOFOLLOW concerns the last part of the path only; links among the folders above it are
    // still followed.
    const int flags = (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | (create ? O_CREAT : 0);
    if (!OpenDescriptor(FileNames::Bytes(path), flags, error)) {
        return false;
    }
    // The mask 077 picks the bits of group and others: 0644 leaves 044 and is narrowed, 0600
    // leaves 0 and stays. A file opened only for reading keeps its bits.
    if (write && Regular_ && (Permissions_ & 077) != 0) {
        // Goes by the descriptor and not by the path, so it changes the very file that was opened.
        if (::fchmod(Fd_, 0600) != 0) {
            error = Errno();
            return false;
        }
        Permissions_ = 0600;
    }
    return true;
}

LockResult ExistingFile::TryLock(SystemError& error) {
    return TryLockExclusive(Fd_, error);
}

bool ExistingFile::IsNamedBy(const QString& path) const {
    return IsFileAt(Fd_, path);
}

bool ExistingFile::Restat(SystemError& error) {
    struct stat st {};
    if (::fstat(Fd_, &st) != 0) {
        error = Errno();
        return false;
    }
    Size_ = st.st_size;
    return true;
}

bool ExistingFile::OpenDescriptor(const QByteArray& name, int flags, SystemError& error) {
    // The mode 0600 matters only when flags hold O_CREAT and the file is new; otherwise the system
    // ignores it.
    Fd_ = ::open(name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (Fd_ < 0) {
        error = Errno();
        return false;
    }
    struct stat st {};
    if (::fstat(Fd_, &st) != 0) {
        error = Errno();
        return false;
    }
    // All these facts come from one fstat of the open descriptor, so they describe the same file
    // at the same moment, whatever the path names by now.
    Regular_ = S_ISREG(st.st_mode);
    Size_ = st.st_size;
    Permissions_ = static_cast<int>(st.st_mode & 0777);
    Links_ = static_cast<qint64>(st.st_nlink);
    Identity_ = FileIdentity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
    // Non-blocking served the open only: reads and writes of the file wait
    // for the disk as usual. Linux ignores the flag for a regular file's
    // reads and writes, so only other systems clear it.
#ifndef __linux__
    if (Regular_ && ::fcntl(Fd_, F_SETFL, 0) != 0) {
        error = Errno();
        return false;
    }
#endif
    return true;
}

qint64 ExistingFile::ReadAt(qint64 offset, char* data, qint64 count, SystemError& error) {
    return Transfer(Fd_, offset, data, nullptr, count, error);
}

qint64 ExistingFile::WriteAt(qint64 offset, const char* data, qint64 count, SystemError& error) {
    return Transfer(Fd_, offset, nullptr, data, count, error);
}

bool ExistingFile::Sync(SystemError& error) {
    return FlushHandle(Fd_, error);
}

bool ExistingFile::SyncData(SystemError& error) {
    return SyncDescriptor(Fd_, ::fdatasync, error);
}

EntryKind KindOfEntry(const QString& path, SystemError& error, qint64* size) {
    struct stat st {};
    if (::lstat(FileNames::Bytes(path).constData(), &st) != 0) {
        // Only ENOENT means missing. A file standing where the path needs a folder gives ENOTDIR
        // and so Failed, as on the Windows side.
        if (errno == ENOENT) {
            return EntryKind::Missing;
        }
        error = Errno();
        return EntryKind::Failed;
    }
    if (size != nullptr) {
        *size = static_cast<qint64>(st.st_size);
    }
    return S_ISREG(st.st_mode) && st.st_nlink == 1 ? EntryKind::File : EntryKind::Other;
}

bool ExistingFile::Resize(qint64 size, SystemError& error) {
    while (::ftruncate(Fd_, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) {
            error = Errno();
            return false;
        }
    }
    Size_ = size;
    return true;
}

// A failed Open, a failed write and a file never renamed into place all end here, so a caller that
// gives up has nothing to tidy.
ReplacingFile::~ReplacingFile() {
    if (Fd_ >= 0) {
        ::close(Fd_);
    }
    if (!TempPath_.isEmpty()) {
        ::unlink(FileNames::Bytes(TempPath_).constData());
    }
}

bool ReplacingFile::Open(const QString& path, int permissions, SystemError& error) {
    Path_ = path;
    struct stat existing {};
    // stat follows a link, so the bits are those of the file that a link leads to. Where nothing
    // can be found, permissions stays -1 and the file is made like any new one.
    if (permissions < 0 && ::stat(FileNames::Bytes(path).constData(), &existing) == 0) {
        permissions = static_cast<int>(existing.st_mode & 07777); // a replaced file keeps them
    }
    // A fresh name beside the file; another one when it is taken. The file
    // is locked for as long as it is written, so that RemoveAbandonedFile
    // in another process leaves it alone; one that such a clean-up locked
    // first, and so removes, is given up for another name.
    for (int attempt = 0; attempt < 100 && Fd_ < 0; ++attempt) {
        const QString temp = TemporaryPath(path, QRandomGenerator::global()->generate());
        // With -1 the file gets 0666 less the umask. Where exact bits are wanted it starts as
        // 0600, so that no other user can open it before the fchmod below sets them.
        Fd_ = ::open(FileNames::Bytes(temp).constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                     permissions < 0 ? 0666 : 0600);
        if (Fd_ < 0) {
            // Only a taken name is worth another try; any other failure would meet the next name
            // as well.
            if (errno != EEXIST) {
                error = Errno();
                return false;
            }
            continue;
        }
        // The name is checked after the lock is taken, not before: a clean-up may have removed the
        // file between the open and the lock, but cannot once the lock is held.
        if (::flock(Fd_, LOCK_EX | LOCK_NB) != 0 || !IsFileAt(Fd_, temp)) {
            ::close(std::exchange(Fd_, -1));
            continue;
        }
        // Noted only when the file is surely this object's own, because the destructor unlinks
        // whatever stands here.
        TempPath_ = temp;
    }
    if (Fd_ < 0) {
        error = SystemError{EEXIST, QString()};
        return false;
    }
    // fchmod is not subject to the umask, so the bits come out exactly as given.
    if (permissions >= 0 && ::fchmod(Fd_, static_cast<mode_t>(permissions)) != 0) {
        error = Errno();
        return false;
    }
    return true;
}

bool ReplacingFile::WriteAt(qint64 offset, const char* data, qint64 count, SystemError& error) {
    // When writing, Transfer returns either the whole count or -1, so a partial write never passes
    // for success.
    return Transfer(Fd_, offset, nullptr, data, count, error) == count;
}

bool ReplacingFile::Finish(qint64 size, SystemError& error) {
    if (::ftruncate(Fd_, static_cast<off_t>(size)) != 0) {
        error = Errno();
        return false;
    }
    // The file is not closed here, unlike on Windows: closing would give up the lock before the
    // rename.
    return FlushHandle(Fd_, error);
}

bool ReplacingFile::RenameIntoPlace(SystemError& error, Placing placing) {
    // The file stays open, and so locked, until it has its name: a clean-up
    // never takes a finished file away before the rename.
    if (!(placing == Placing::Replace ? RenameOver(TempPath_, Path_, error)
                                      : RenameToNew(TempPath_, Path_, error))) {
        return false;
    }
    // The new file is at Path_ from here on. A false result below means only that the close or the
    // folder's flush failed, not that the old file is still there.
    TempPath_.clear();
    // Fd_ is set to -1 even when the close fails, so that the destructor does not close the same
    // number again, which may belong to another file by then.
    if (::close(std::exchange(Fd_, -1)) != 0) {
        error = Errno();
        return false;
    }
    // The rename itself reaches the disk only with its folder.
    return FlushFolder(QFileInfo(Path_).absolutePath(), error);
}

// The three tests depend on their order: take the lock without waiting, see that the name still
// leads to the locked file, then unlink. Without the middle one, a name that had passed to another
// file since the open would cost that file.
bool RemoveAbandonedFile(const QString& path) {
    const QByteArray name = FileNames::Bytes(path);
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The writer holds the lock until it has closed the file; while this
    // lock is held, no writer takes the file up again.
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && IsFileAt(fd, path) &&
                         ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

bool MakePrivateFolder(const QString& path, SystemError& error) {
    // Cleaning takes out ".", ".." and doubled slashes, so that each stretch up to a slash names
    // one folder of the path.
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    qsizetype end = 0;
    while (end < absolute.size()) {
        // The search starts behind the last slash found, so the path grows by one folder a round.
        // For "/a/b", end is 2 for "/a", then no slash is left and end becomes 4 for "/a/b", which
        // ends the loop.
        end = absolute.indexOf(QLatin1Char('/'), end + 1);
        if (end < 0) {
            end = absolute.size();
        }
        const QByteArray name = FileNames::Bytes(absolute.left(end));
        struct stat st {};
        // stat follows links, so a link to a folder passes for a folder.
        if (::stat(name.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                error = SystemError{ENOTDIR, QString()};
                return false;
            }
            continue;
        }
        // errno is still that of the stat when it is first tested, and mkdir runs only if the name
        // was missing. EEXIST from mkdir means that another process made it in between, which is
        // just as good.
        if (errno != ENOENT || (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)) {
            error = Errno();
            return false;
        }
        // The new folder's name is an entry of the folder above: on the
        // disk only once that is flushed.
        if (!FlushFolder(QFileInfo(absolute.left(end)).absolutePath(), error)) {
            return false;
        }
    }
    const QByteArray name = FileNames::Bytes(absolute);
    struct stat st {};
    // The folder at path is looked at once more, since it may have been there before with wider
    // bits: 0755 leaves 055 under the mask and is set to 0700, while 0700 leaves 0 and needs no
    // chmod.
    if (::stat(name.constData(), &st) != 0 ||
        ((st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)) {
        error = Errno();
        return false;
    }
    return true;
}

#endif

} // namespace SystemFile
