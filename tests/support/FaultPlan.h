// Fault injection for tests: makes the Nth file operation of the editor fail
// through the fault seam (Seams().FileFault).
#pragma once

#include "SeamsGuard.h"
#include "files/BinaryFile.h"
#include "files/RollbackRecord.h"
#include "files/SaveError.h"

#include <QString>
#include <optional>
#include <vector>

namespace Fixture {

// The files whose operations a plan counts and fails.
enum class Files {
    Operation, // the operation's own files: the save, a snapshot
    Backups,   // the backup it makes
    Records,   // its rollback record, and the record's folder
};

inline Files KindOf(const QString& path) {
    if (path.endsWith(QLatin1String(".bak"))) {
        return Files::Backups;
    }
    return path.startsWith(RecordFolder()) ? Files::Records : Files::Operation;
}

// Asks the seam about every file operation, records it, and fails call number
// first (counted from 1) and, when sticky, every call after it. first 0 fails
// nothing: that counts the calls of an operation.
class FaultPlan {
public:
    // Only the calls on the files that the plan is about count.
    explicit FaultPlan(int first = 0, bool sticky = false, Files files = Files::Operation) {
        Install(std::nullopt, first, sticky, files);
    }
    // Only the calls of the one kind of operation on those files count: fails
    // the nth open, read, write or flush (and, when sticky, each one after it).
    FaultPlan(FileIo::Operation kind, int nth, bool sticky = false,
              Files files = Files::Operation) {
        Install(kind, nth, sticky, files);
    }

    // From now on reads of the file at path deliver no byte at or beyond
    // length (0: nothing at all), as when the game cut the file short after
    // its size was taken.
    void CutReadsOf(const QString& path, qint64 length) {
        Seams().ShortRead = [path, length](const QString& read) -> std::optional<qint64> {
            return read == path ? std::optional<qint64>(length) : std::nullopt;
        };
    }
    FaultPlan(const FaultPlan&) = delete;
    FaultPlan& operator=(const FaultPlan&) = delete;

    std::vector<FileIo::Operation> Calls;
    std::vector<QString> Paths; // the file of each call
    int Failures = 0;

private:
    SeamsGuard AsFound_; // the seams go back as they were when the plan goes

    void Install(std::optional<FileIo::Operation> kind, int first, bool sticky, Files files) {
        Seams().FileFault = [this, kind, first, sticky, files](FileIo::Operation op,
                                                               const QString& path) {
            if (KindOf(path) != files || (kind && op != *kind)) {
                return false;
            }
            Calls.push_back(op);
            Paths.push_back(path);
            const int n = static_cast<int>(Calls.size());
            const bool fail = first > 0 && (n == first || (sticky && n > first));
            Failures += fail ? 1 : 0;
            return fail;
        };
    }
};

// What work did under a plan that fails the nth call of one kind of
// operation on the operation's own files: whether the plan failed a call, and
// the message of the SaveFileError that work raised (empty for none), and the
// file of the failed call.
struct FaultRun {
    bool Failed;
    QString Message;
    QString FailedPath;
};
template <typename Work> FaultRun RunFailing(FileIo::Operation kind, int nth, Work work) {
    const FaultPlan plan(kind, nth);
    QString message;
    try {
        work();
    } catch (const SaveFileError& e) {
        message = e.Message;
    }
    return {plan.Failures > 0, message,
            plan.Failures > 0 ? plan.Paths[static_cast<std::size_t>(nth) - 1] : QString()};
}

// The message of a failure the plan made of the operation op on one open
// file (BinaryFile) at path: what could not be done, and the test's reason.
inline QString InjectedFailureMessage(const QString& path, FileIo::Operation op) {
    FileAction action = FileAction::Write; // a new length is written
    switch (op) {
    case FileIo::Operation::Open:
        action = FileAction::Open;
        break;
    case FileIo::Operation::Read:
        action = FileAction::Read;
        break;
    case FileIo::Operation::Flush:
        action = FileAction::Flush;
        break;
    case FileIo::Operation::Write:
    case FileIo::Operation::Resize:
        break;
    }
    return FileErrorMessage(path, action, InjectedFaultReason());
}

inline const char* OpName(FileIo::Operation op) {
    switch (op) {
    case FileIo::Operation::Open:
        return "open";
    case FileIo::Operation::Read:
        return "read";
    case FileIo::Operation::Write:
        return "write";
    case FileIo::Operation::Flush:
        return "flush";
    case FileIo::Operation::Resize:
        return "resize";
    }
    return "?";
}

} // namespace Fixture
