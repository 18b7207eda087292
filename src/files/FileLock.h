// An exclusive lock on an open file, between processes and between two
// opens of the file in one process: POSIX flock (an advisory lock on the open
// file), Windows LockFileEx on one byte far beyond any data (so that reads
// and writes of the file through other handles are never blocked by it).
// Closing the file releases the lock, and so does the system when the
// process ends in any way: a crash never leaves a file locked.
#pragma once

#include "files/SaveError.h"

namespace SystemFile {

enum class LockResult {
    Locked, // the lock is ours until the file is closed
    Busy,   // another open of the file holds it
    Failed, // the system could not lock the file: error says why
};

// Tries once to take the lock of the file open as handle (a file descriptor
// of the C runtime), without waiting.
LockResult TryLockExclusive(int handle, SystemError& error);

} // namespace SystemFile
