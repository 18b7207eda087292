/* The floor of each file operation of the editor: the same job done with
 * nothing but the system calls it needs, in plain C. The benchmarks run these
 * beside the editor's own operations, on the same files, so that each figure
 * can be read as a ratio to what the system allows.
 *
 * POSIX only, like the benchmarks: the bench preset is built on Linux.
 * Every function returns -1 with errno set when a call fails. */
#ifndef VORMEL_FILE_FLOOR_H
#define VORMEL_FILE_FLOOR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Changed runs closer together than this are one write: the bytes between
 * them were read in the same call and go back unchanged. */
/* A load: open, fstat (a regular file of at least size bytes, as the
 * editor checks), read size bytes into image, close. With records (a list
 * of paths ending in NULL), between the fstat and the read each is looked
 * for as the editor looks for its rollback records of the save (of this
 * version's name and of the earlier one): lstat, and where the file is
 * there its first 16 bytes read (open, pread, close). */
int floor_load(const char* path, const char* const* records, unsigned char* image, size_t size);

/* A write in place into the first layout_size bytes of the file save: open
 * it read-write, fstat (a regular file of at least layout_size bytes; and
 * snapshot read-only, when not NULL: snapshot_size bytes of it are read and
 * it is closed again), pread the layout, let build put the job's new bytes
 * into a copy of it (build writes only the bytes the job owns), pwrite each
 * field with a changed byte (fields: field_count spans [begin, end) in
 * file order), narrowed to its first and last changed byte, the stretches
 * of fields that touch as one write, fsync when anything was written,
 * close.
 *
 * With a record file (not NULL), the write can be undone after a crash or a
 * power cut, as the editor's are, with the least that needs: the record file
 * (which is there already) opened without following a link, checked to be a
 * regular file of one link, locked (flock) and its first 16 bytes read to
 * see that it tells of no write cut off; then the offset, length, old and
 * new bytes of every run and their CRC-32 in one pwrite at its start,
 * flushed with fdatasync; a stat of the save's path, that it still names the
 * file opened, just before the save's first byte; after the save's fsync the
 * record's first 16 bytes are zeroed (not flushed).
 *
 * scratch holds FLOOR_SCRATCH(layout_size, snapshot_size) bytes. Returns the
 * number of writes into the save. */
struct floor_job {
    const char* save;
    size_t layout_size;
    const char* snapshot;
    size_t snapshot_size;
    void (*build)(unsigned char* image, const unsigned char* snapshot, void* context);
    void* context;
    const char* record;
    const unsigned long long* field_spans; /* begin, end, begin, end, ... */
    size_t field_count;
};
#define FLOOR_SCRATCH(layout_size, snapshot_size) (5 * (layout_size) + (snapshot_size))
int floor_write(const struct floor_job* job, unsigned char* scratch);

/* A plain copy of the whole file from into a new file to (made, or
 * truncated where it is there): open from, fstat, read it into scratch (at
 * least its size), open to, write, fsync, close both. The least a backup of
 * the file costs, without its temporary name, rename and folder flush. */
int floor_copy(const char* from, const char* to, unsigned char* scratch, size_t scratch_size);

/* One pass over a folder with readdir: counts the subfolders (".", ".."
 * left out) and the regular files whose names match "Save*.fts" in any
 * letter case, by the entry's type (fstatat only where the file system does
 * not give one). */
int floor_list(const char* folder, size_t* folders, size_t* saves);

#ifdef __cplusplus
}
#endif

#endif
