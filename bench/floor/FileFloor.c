#define _POSIX_C_SOURCE 200809L
#define _DEFAULT_SOURCE /* d_type */

#include "FileFloor.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

/* read and pread until count bytes are in, or fail: a short file is an
 * error (EIO) as it is for the editor. */
static int read_all(int fd, unsigned char* buf, size_t count, off_t offset) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = pread(fd, buf + done, count - done, offset + (off_t)done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return -1;
        }
        done += (size_t)n;
    }
    return 0;
}

static int write_all(int fd, const unsigned char* buf, size_t count, off_t offset) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = pwrite(fd, buf + done, count - done, offset + (off_t)done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return -1;
        }
        done += (size_t)n;
    }
    return 0;
}

static int close_keeping_errno(int fd, int result) {
    const int saved = errno;
    if (close(fd) != 0 && result == 0) {
        return -1;
    }
    errno = saved;
    return result;
}

/* Looks for a record file: none there, or its start read. */
static int look_for_record(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) {
        return errno == ENOENT ? 0 : -1;
    }
    unsigned char start[16];
    const int rec = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    return rec < 0 ? -1 : close_keeping_errno(rec, read_all(rec, start, sizeof(start), 0));
}

int floor_load(const char* path, const char* const* records, unsigned char* image, size_t size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return close_keeping_errno(fd, -1);
    }
    if (!S_ISREG(st.st_mode) || st.st_size < (off_t)size) {
        errno = EINVAL;
        return close_keeping_errno(fd, -1);
    }
    for (; records != NULL && *records != NULL; ++records) {
        if (look_for_record(*records) != 0) {
            return close_keeping_errno(fd, -1);
        }
    }
    size_t done = 0;
    int result = 0;
    while (done < size) { /* read, not pread: the offset is the start */
        const ssize_t n = read(fd, image + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            result = -1;
            break;
        }
        done += (size_t)n;
    }
    return close_keeping_errno(fd, result);
}

int floor_copy(const char* from, const char* to, unsigned char* scratch, size_t scratch_size) {
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return -1;
    }
    struct stat st;
    if (fstat(in, &st) != 0) {
        return close_keeping_errno(in, -1);
    }
    if ((size_t)st.st_size > scratch_size) {
        errno = EFBIG;
        return close_keeping_errno(in, -1);
    }
    const size_t size = (size_t)st.st_size;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(in, scratch + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return close_keeping_errno(in, -1);
        }
        done += (size_t)n;
    }
    close(in);
    const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        return -1;
    }
    for (done = 0; done < size;) {
        const ssize_t n = write(out, scratch + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return close_keeping_errno(out, -1);
        }
        done += (size_t)n;
    }
    if (fsync(out) != 0) {
        return close_keeping_errno(out, -1);
    }
    return close(out);
}

/* The first offset from i on where the images differ, or size: equal
 * blocks are passed over with memcmp. */
static size_t next_difference(const unsigned char* before, const unsigned char* after, size_t i,
                              size_t size) {
    enum { kBlock = 64 };
    while (i + kBlock <= size && memcmp(before + i, after + i, kBlock) == 0) {
        i += kBlock;
    }
    while (i < size && before[i] == after[i]) {
        ++i;
    }
    return i;
}

/* The stretches to write, into begins and ends (room for kMaxRuns): each
 * field with a changed byte narrowed to its first and last changed byte,
 * the stretches of fields that touch joined. Returns their number. */
enum { kMaxRuns = 4096 };
static size_t find_runs(const unsigned char* before, const unsigned char* after,
                        const struct floor_job* job, size_t* begins, size_t* ends) {
    size_t count = 0;
    size_t last_field_end = (size_t)-1;
    for (size_t f = 0; f < job->field_count && count < kMaxRuns; ++f) {
        const size_t begin = (size_t)job->field_spans[2 * f];
        const size_t end = (size_t)job->field_spans[2 * f + 1];
        const size_t first = next_difference(before, after, begin, end);
        if (first == end) {
            continue;
        }
        size_t last = end;
        while (before[last - 1] == after[last - 1]) {
            --last;
        }
        if (count > 0 && begin == last_field_end) {
            ends[count - 1] = last;
        } else {
            begins[count] = first;
            ends[count] = last;
            ++count;
        }
        last_field_end = end;
    }
    return count;
}

/* CRC-32 as zip has it, eight bytes a step (slicing by 8): the record's
 * checksum, computed as fast as plain C does it. */
static uint32_t crc_tables[8][256];

static void crc_init(void) {
    if (crc_tables[0][1] != 0) {
        return;
    }
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        crc_tables[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n) {
        for (int k = 1; k < 8; ++k) {
            crc_tables[k][n] =
                (crc_tables[k - 1][n] >> 8) ^ crc_tables[0][crc_tables[k - 1][n] & 0xFF];
        }
    }
}

static uint32_t crc32_of(const unsigned char* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (; n >= 8; p += 8, n -= 8) {
        uint32_t low;
        uint32_t high;
        memcpy(&low, p, 4); /* little-endian, as the bench machine is */
        memcpy(&high, p + 4, 4);
        low ^= c;
        c = crc_tables[7][low & 0xFF] ^ crc_tables[6][(low >> 8) & 0xFF] ^
            crc_tables[5][(low >> 16) & 0xFF] ^ crc_tables[4][low >> 24] ^
            crc_tables[3][high & 0xFF] ^ crc_tables[2][(high >> 8) & 0xFF] ^
            crc_tables[1][(high >> 16) & 0xFF] ^ crc_tables[0][high >> 24];
    }
    for (; n > 0; ++p, --n) {
        c = crc_tables[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

/* The record file, opened as the editor's is made safe to write: not through
 * a link, a regular file of one link, locked against another writer, and
 * its start read to see that it tells of no write cut off. */
static int open_record(const char* path) {
    const int fd = open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    unsigned char start[16];
    static const unsigned char cleared[16];
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        flock(fd, LOCK_EX | LOCK_NB) != 0 || read_all(fd, start, sizeof(start), 0) != 0 ||
        memcmp(start, cleared, sizeof(start)) != 0) {
        return close_keeping_errno(fd, -1);
    }
    return fd;
}

/* The record of the runs: per run its offset and length (8 bytes each), its
 * old and its new bytes, then the CRC-32 of all that, written and flushed at
 * the record file's start. */
static int write_record(int record, const unsigned char* before, const unsigned char* after,
                        const size_t* begins, const size_t* ends, size_t count,
                        unsigned char* buffer) {
    size_t n = 0;
    for (size_t r = 0; r < count; ++r) {
        const unsigned long long head[2] = {begins[r], ends[r] - begins[r]};
        memcpy(buffer + n, head, sizeof(head));
        n += sizeof(head);
        memcpy(buffer + n, before + begins[r], ends[r] - begins[r]);
        n += ends[r] - begins[r];
        memcpy(buffer + n, after + begins[r], ends[r] - begins[r]);
        n += ends[r] - begins[r];
    }
    const uint32_t crc = crc32_of(buffer, n);
    memcpy(buffer + n, &crc, sizeof(crc));
    n += sizeof(crc);
    return write_all(record, buffer, n, 0) != 0 || fdatasync(record) != 0 ? -1 : 0;
}

int floor_write(const struct floor_job* job, unsigned char* scratch) {
    unsigned char* before = scratch;
    unsigned char* after = scratch + job->layout_size;
    unsigned char* snapshot = after + job->layout_size;
    unsigned char* record_bytes = snapshot + job->snapshot_size;
    static size_t begins[kMaxRuns];
    static size_t ends[kMaxRuns];
    const int fd = open(job->save, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return close_keeping_errno(fd, -1);
    }
    if (!S_ISREG(st.st_mode) || st.st_size < (off_t)job->layout_size) {
        errno = EINVAL;
        return close_keeping_errno(fd, -1);
    }
    if (job->snapshot != NULL) {
        const int snap = open(job->snapshot, O_RDONLY | O_CLOEXEC);
        if (snap < 0) {
            return close_keeping_errno(fd, -1);
        }
        if (close_keeping_errno(snap, read_all(snap, snapshot, job->snapshot_size, 0)) != 0) {
            return close_keeping_errno(fd, -1);
        }
    }
    /* The record's lock first: no other writer between the read and the
     * write. */
    int record = -1;
    if (job->record != NULL) {
        crc_init();
        record = open_record(job->record);
        if (record < 0) {
            return close_keeping_errno(fd, -1);
        }
    }
    if (read_all(fd, before, job->layout_size, 0) != 0) {
        if (record >= 0) {
            close_keeping_errno(record, -1);
        }
        return close_keeping_errno(fd, -1);
    }
    memcpy(after, before, job->layout_size);
    job->build(after, snapshot, job->context);
    const size_t count = find_runs(before, after, job, begins, ends);
    if (count == 0) {
        if (record >= 0) {
            close_keeping_errno(record, 0);
        }
        return close_keeping_errno(fd, 0);
    }
    if (record >= 0) {
        if (write_record(record, before, after, begins, ends, count, record_bytes) != 0) {
            close_keeping_errno(record, -1);
            return close_keeping_errno(fd, -1);
        }
        /* The path still names the file just before its first byte: the
         * game saves by renaming a new file over the old one. */
        struct stat named;
        if (stat(job->save, &named) != 0 || named.st_dev != st.st_dev ||
            named.st_ino != st.st_ino) {
            close_keeping_errno(record, -1);
            return close_keeping_errno(fd, -1);
        }
    }
    int result = (int)count;
    for (size_t r = 0; r < count && result > 0; ++r) {
        if (write_all(fd, after + begins[r], ends[r] - begins[r], (off_t)begins[r]) != 0) {
            result = -1;
        }
    }
    if (result > 0 && fsync(fd) != 0) {
        result = -1;
    }
    if (record >= 0) {
        static const unsigned char cleared[16];
        if (result > 0 && write_all(record, cleared, sizeof(cleared), 0) != 0) {
            result = -1;
        }
        result = close_keeping_errno(record, result);
    }
    return close_keeping_errno(fd, result);
}

/* "Save*.fts" in any letter case. */
static int is_save_name(const char* name) {
    const size_t n = strlen(name);
    return n >= 8 && strncasecmp(name, "save", 4) == 0 && strcasecmp(name + n - 4, ".fts") == 0;
}

int floor_list(const char* folder, size_t* folders, size_t* saves) {
    DIR* dir = opendir(folder);
    if (dir == NULL) {
        return -1;
    }
    *folders = 0;
    *saves = 0;
    errno = 0;
    const struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat st;
            if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0) {
                continue; /* gone, or a dangling link: not listed */
            }
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            const char* n = entry->d_name;
            if (!(n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))) {
                ++*folders;
            }
        } else if (type == DT_REG && is_save_name(entry->d_name)) {
            ++*saves;
        }
    }
    const int result = errno != 0 ? -1 : 0;
    const int saved = errno;
    closedir(dir);
    errno = saved;
    return result;
}
