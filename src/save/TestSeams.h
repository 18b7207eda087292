// The points where tests reach into the editor, all in one place: the file
// operations they make fail or cut short, the folders and the clock they
// point elsewhere, the lock wait they shorten, and the boxes, the console and
// the end of the program they watch instead. In the program every seam is
// unset (or at its usual value). Tests set them and put them back: a copy of
// Seams() taken before, assigned back after (tests/support/SeamsGuard.h).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <chrono>
#include <functional>
#include <optional>

namespace FileIo {
// The file operations of the editor that the fault seam is asked about.
enum class Operation { Open, Read, Write, Flush, Resize };
} // namespace FileIo

struct TestSeams {
    // Files (src/save). Asked before every file operation of the editor with
    // the path of the file: true makes that operation fail as the system
    // would.
    std::function<bool(FileIo::Operation, const QString& path)> FileFault;
    // When it gives a length for the file at path, reads of that file deliver
    // no byte at or beyond it, as when the file was cut short between the
    // check of its size and the read.
    std::function<std::optional<qint64>(const QString& path)> ShortRead;

    // The folders of backups, rollback records and scenario snapshot files:
    // empty means the usual folder in the editor's data folder.
    QString BackupFolder;
    QString RecordFolder;
    QString SnapshotFolder;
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

    // Screens (src/screens). Questions go here instead of a box; the result
    // is the index of the answer.
    std::function<int(const QString& question, const QStringList& answers)> Question;
    // Messages go here instead of a message box.
    std::function<void(const QString& message)> Message;
    // Called instead of ending the program (Screens::EndProgram).
    std::function<void()> EndProgram;

    // vormel-save (src/cli). Every stream counts as a console, and what goes
    // to one comes here instead.
    std::function<bool(int fd, QStringView text)> ConsoleOutput;
};

// The seams of this program.
TestSeams& Seams();
