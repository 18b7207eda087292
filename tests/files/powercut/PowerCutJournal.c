/* The power-cut tests' interposer (LD_PRELOAD, Linux): every call that
 * changes a file or a folder under one folder, or makes such a change durable,
 * is written to a journal with its data before the test's child process goes
 * on, and at a chosen call the process ends (_exit, as at a power cut) before
 * that call is made. tests/files/PowerCutTest.cpp replays the journal into a
 * model of the disk.
 *
 * The environment says what to do:
 *   VORMEL_POWERCUT_FOLDER   the folder whose files are followed (absolute)
 *   VORMEL_POWERCUT_JOURNAL  the journal file (outside that folder)
 *   VORMEL_POWERCUT_AT       the call, counted from 1, before which the
 *                            process ends with status 77; unset: never
 *   VORMEL_POWERCUT_NO_FLUSH 1: fsync and fdatasync return success without
 *                            flushing, and the journal has no flush: a
 *                            program whose flushes are defined away
 *
 * A journal entry is a struct Entry, then its path (Path bytes), then its
 * second path or its data (More bytes). The calls that count (those the
 * process may be cut before) are the writes, new lengths, renames, removals,
 * creations (open with O_CREAT or O_TRUNC, mkdir) and flushes of followed
 * files and folders; an open without O_CREAT and a close are journalled, so
 * that the replay knows which file a descriptor names, but never cut before.
 * Only calls that succeeded are journalled. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int dirFd, const char* path, int flags);

enum Kind {
    kOpen = 1,  /* Path, Fd, A: the flags */
    kClose,     /* Fd */
    kWrite,     /* Fd, A: the offset, More: the data */
    kTruncate,  /* Fd, A: the length */
    kRename,    /* Path, More: the new path */
    kUnlink,    /* Path */
    kMkdir,     /* Path */
    kRmdir,     /* Path */
    kFsync,     /* Fd */
    kFdatasync, /* Fd */
};

struct Entry {
    int32_t Kind;
    int32_t Fd;
    int64_t A;
    uint32_t Path;
    uint32_t More;
};

enum { kMaxFd = 4096, kCutStatus = 77 };

static char Followed[kMaxFd]; /* descriptors open on a followed file or folder */
static int Ready;
static char Folder[PATH_MAX];
static size_t FolderLength;
static int Journal = -1;
static long CutAt;
static long Calls;
static int NoFlush;

/* The C library's function of that name (a union: ISO C converts no object
 * pointer to a function pointer). */
#define REAL(name)                                                                                 \
    (((union {                                                                                     \
         void* p;                                                                                  \
         __typeof__(&name) f;                                                                      \
     }){dlsym(RTLD_NEXT, #name)})                                                                  \
         .f)

static void SetUp(void) {
    if (Ready) {
        return;
    }
    Ready = 1;
    const char* folder = getenv("VORMEL_POWERCUT_FOLDER");
    const char* journal = getenv("VORMEL_POWERCUT_JOURNAL");
    const char* at = getenv("VORMEL_POWERCUT_AT");
    const char* noFlush = getenv("VORMEL_POWERCUT_NO_FLUSH");
    if (folder == NULL || journal == NULL || strlen(folder) >= sizeof Folder) {
        return;
    }
    strcpy(Folder, folder);
    FolderLength = strlen(Folder);
    while (FolderLength > 1 && Folder[FolderLength - 1] == '/') {
        Folder[--FolderLength] = '\0';
    }
    CutAt = at != NULL ? atol(at) : 0;
    NoFlush = noFlush != NULL && strcmp(noFlush, "1") == 0;
    Journal = REAL(open)(journal, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

static void WriteAll(const void* data, size_t count) {
    const char* p = (const char*)data;
    while (count > 0) {
        const ssize_t n = REAL(write)(Journal, p, count);
        if (n <= 0) {
            _exit(kCutStatus + 1); /* the journal is the test's: it must be whole */
        }
        p += n;
        count -= (size_t)n;
    }
}

static void Log(int kind, int fd, int64_t a, const char* path, const void* more,
                size_t moreLength) {
    const struct Entry entry = {kind, fd, a, path != NULL ? (uint32_t)strlen(path) : 0,
                                (uint32_t)moreLength};
    WriteAll(&entry, sizeof entry);
    WriteAll(path, entry.Path);
    WriteAll(more, moreLength);
}

/* Counts a call that changes the disk, and ends the process before it when it
 * is the chosen one. */
static void Count(void) {
    if (++Calls == CutAt) {
        _exit(kCutStatus);
    }
}

/* The path relative to the followed folder ("" for the folder itself) in
 * out, or 0 when the path lies outside it. */
static int Relative(int dirFd, const char* path, char* out, size_t size) {
    SetUp();
    if (Journal < 0 || path == NULL) {
        return 0;
    }
    char full[PATH_MAX * 2];
    if (path[0] == '/') {
        snprintf(full, sizeof full, "%s", path);
    } else {
        char base[PATH_MAX];
        if (dirFd == AT_FDCWD) {
            if (getcwd(base, sizeof base) == NULL) {
                return 0;
            }
        } else {
            char link[64];
            snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
            const ssize_t n = readlink(link, base, sizeof base - 1);
            if (n < 0) {
                return 0;
            }
            base[n] = '\0';
        }
        snprintf(full, sizeof full, "%s/%s", base, path);
    }
    if (strncmp(full, Folder, FolderLength) != 0 ||
        (full[FolderLength] != '\0' && full[FolderLength] != '/')) {
        return 0;
    }
    const char* rest = full + FolderLength;
    while (*rest == '/') {
        ++rest;
    }
    snprintf(out, size, "%s", rest);
    return 1;
}

static int IsFollowed(int fd) {
    SetUp();
    return Journal >= 0 && fd >= 0 && fd < kMaxFd && Followed[fd];
}

static int OpenAt(int dirFd, const char* path, int flags, mode_t mode) {
    char relative[PATH_MAX];
    const int followed = Relative(dirFd, path, relative, sizeof relative);
    if (followed && (flags & (O_CREAT | O_TRUNC)) != 0) {
        Count();
    }
    const int fd = REAL(openat)(dirFd, path, flags, mode);
    if (followed && fd >= 0 && fd < kMaxFd) {
        Followed[fd] = 1;
        Log(kOpen, fd, flags, relative, NULL, 0);
    }
    return fd;
}

static mode_t ModeOf(int flags, va_list args) {
    return (flags & (O_CREAT | __O_TMPFILE)) != 0 ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(AT_FDCWD, path, flags, mode);
}

int openat(int dirFd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(dirFd, path, flags, mode);
}

int openat64(int dirFd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(dirFd, path, flags, mode);
}

/* The forms that _FORTIFY_SOURCE calls, without a mode. */
int __open_2(const char* path, int flags) {
    return OpenAt(AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags) {
    return OpenAt(AT_FDCWD, path, flags, 0);
}

int __openat_2(int dirFd, const char* path, int flags) {
    return OpenAt(dirFd, path, flags, 0);
}

int creat(const char* path, mode_t mode) {
    return OpenAt(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int creat64(const char* path, mode_t mode) {
    return OpenAt(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int close(int fd) {
    if (IsFollowed(fd)) {
        Followed[fd] = 0;
        Log(kClose, fd, 0, NULL, NULL, 0);
    }
    return REAL(close)(fd);
}

static ssize_t WriteAt(int fd, const void* data, size_t count, off_t offset, int positioned) {
    if (!IsFollowed(fd)) {
        return positioned ? REAL(pwrite)(fd, data, count, offset) : REAL(write)(fd, data, count);
    }
    Count();
    if (!positioned) {
        offset = (REAL(fcntl)(fd, F_GETFL) & O_APPEND) != 0 ? -1 : lseek(fd, 0, SEEK_CUR);
    }
    const ssize_t n =
        positioned ? REAL(pwrite)(fd, data, count, offset) : REAL(write)(fd, data, count);
    if (n > 0) {
        Log(kWrite, fd, offset, NULL, data, (size_t)n);
    }
    return n;
}

ssize_t write(int fd, const void* data, size_t count) {
    return WriteAt(fd, data, count, 0, 0);
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
    return WriteAt(fd, data, count, offset, 1);
}

ssize_t pwrite64(int fd, const void* data, size_t count, off64_t offset) {
    return WriteAt(fd, data, count, offset, 1);
}

static int Truncate(int fd, off_t length) {
    if (!IsFollowed(fd)) {
        return REAL(ftruncate)(fd, length);
    }
    Count();
    const int result = REAL(ftruncate)(fd, length);
    if (result == 0) {
        Log(kTruncate, fd, length, NULL, NULL, 0);
    }
    return result;
}

int ftruncate(int fd, off_t length) {
    return Truncate(fd, length);
}

int ftruncate64(int fd, off64_t length) {
    return Truncate(fd, length);
}

static int Flush(int fd, int kind, int (*real)(int)) {
    if (!IsFollowed(fd)) {
        return real(fd);
    }
    Count();
    if (NoFlush) {
        return 0;
    }
    const int result = real(fd);
    if (result == 0) {
        Log(kind, fd, 0, NULL, NULL, 0);
    }
    return result;
}

int fsync(int fd) {
    return Flush(fd, kFsync, REAL(fsync));
}

int fdatasync(int fd) {
    return Flush(fd, kFdatasync, REAL(fdatasync));
}

static int RenameAt(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    char source[PATH_MAX];
    char target[PATH_MAX];
    const int followed = Relative(fromDir, from, source, sizeof source);
    if (followed != Relative(toDir, to, target, sizeof target)) {
        errno = EXDEV; /* the model knows no file from outside the folder */
        return -1;
    }
    if (followed) {
        Count();
    }
    const int result = REAL(renameat2)(fromDir, from, toDir, to, flags);
    if (followed && result == 0) {
        Log(kRename, -1, 0, source, target, strlen(target));
    }
    return result;
}

int rename(const char* from, const char* to) {
    return RenameAt(AT_FDCWD, from, AT_FDCWD, to, 0);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    return RenameAt(fromDir, from, toDir, to, 0);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    return RenameAt(fromDir, from, toDir, to, flags);
}

static int Remove(int dirFd, const char* path, int flags) {
    char relative[PATH_MAX];
    const int followed = Relative(dirFd, path, relative, sizeof relative);
    if (followed) {
        Count();
    }
    const int result = REAL(unlinkat)(dirFd, path, flags);
    if (followed && result == 0) {
        Log((flags & AT_REMOVEDIR) != 0 ? kRmdir : kUnlink, -1, 0, relative, NULL, 0);
    }
    return result;
}

int unlink(const char* path) {
    return Remove(AT_FDCWD, path, 0);
}

int unlinkat(int dirFd, const char* path, int flags) {
    return Remove(dirFd, path, flags);
}

int rmdir(const char* path) {
    return Remove(AT_FDCWD, path, AT_REMOVEDIR);
}

static int MakeFolder(int dirFd, const char* path, mode_t mode) {
    char relative[PATH_MAX];
    const int followed = Relative(dirFd, path, relative, sizeof relative);
    if (followed) {
        Count();
    }
    const int result = REAL(mkdirat)(dirFd, path, mode);
    if (followed && result == 0) {
        Log(kMkdir, -1, 0, relative, NULL, 0);
    }
    return result;
}

int mkdir(const char* path, mode_t mode) {
    return MakeFolder(AT_FDCWD, path, mode);
}

int mkdirat(int dirFd, const char* path, mode_t mode) {
    return MakeFolder(dirFd, path, mode);
}
