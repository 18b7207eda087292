// The points where tests reach into the file layer: the file operations they
// make fail or cut short, the folders and the clock they point elsewhere, and
// the lock wait they shorten. In the program every seam is unset (or at its
// usual value). Tests set them and put them back: a copy of
// Seams() taken before, assigned back after (tests/support/SeamsGuard.h).
#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace FileIo {
// The file operations of the editor that the fault seam is asked about.
enum class Operation { Open, Read, Write, Flush, Resize };
} // namespace FileIo

struct TestSeams {
    // Asked before every file operation of the editor with
    // the path of the file: true makes that operation fail as the system
    // would.
    std::function<bool(FileIo::Operation, const QString& path)> FileFault;
    // When it gives a length for the file at path, reads of that file deliver
    // no byte at or beyond it, as when the file was cut short between the
    // check of its size and the read.
    std::function<std::optional<qint64>(const QString& path)> ShortRead;

    // The folders of backups and rollback records: empty means the usual folder in the editor's
    // data folder.
    QString BackupFolder;
    QString RecordFolder;
    // The file of the saves loaded last: empty means "recent-saves" in the
    // editor's data folder.
    QString RecentSavesFile;
    // The clock that names backups; unset: the system's clock.
    std::function<QDateTime()> BackupClock;

    // How long a load or a write waits for the lock of a record that another
    // editor holds (a write takes milliseconds).
    std::chrono::milliseconds RecordLockWait{2000};
    // Called each time the lock of a record is found held by another editor,
    // before the wait goes on.
    std::function<void()> RecordLockBusy;
};

// The seams of this program.
TestSeams& Seams();
