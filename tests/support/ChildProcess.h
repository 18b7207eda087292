// Crashes on demand: an operation runs in a child process that ends itself
// (_exit, no clean-up, as when it is killed) right after its nth write, so
// that the parent can see what the files hold then. POSIX only.
#pragma once

#include "SeamsGuard.h"
#include "files/BinaryFile.h"

#include <QtGlobal>
#include <functional>

#ifndef Q_OS_WIN
#include <sys/wait.h>
#include <unistd.h>

namespace Fixture {

// Whether a file operation changes a file: a write, or a new length.
inline bool ChangesFile(FileIo::Operation op) {
    return op == FileIo::Operation::Write || op == FileIo::Operation::Resize;
}

// The writes of the operation (on every file: the save, its backup, its
// rollback record; a new length counts as one), counted in this process.
inline int WritesOf(const std::function<void()>& operation) {
    int writes = 0;
    const SeamsGuard seamsAsFound;
    Seams().FileFault = [&](FileIo::Operation op, const QString&) {
        writes += ChangesFile(op) ? 1 : 0;
        return false;
    };
    operation();
    return writes;
}

// Runs the operation in a child process that ends at the first file
// operation after its nth write (n 0: at its first). True when the child
// ended there, not before and not by finishing.
inline bool EndsAfterWrite(int n, const std::function<void()>& operation) {
    constexpr int kEnded = 42;
    const pid_t child = ::fork();
    if (child == 0) {
        int writes = 0;
        Seams().FileFault = [&](FileIo::Operation op, const QString&) {
            if (writes == n) {
                ::_exit(kEnded);
            }
            writes += ChangesFile(op) ? 1 : 0;
            return false;
        };
        try {
            operation();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == kEnded;
}

} // namespace Fixture
#endif
