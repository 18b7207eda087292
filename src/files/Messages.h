// The file layer's messages: every error of a file or a save that the user
// can meet, and the notices of the rollback record and the backups, each
// built whole in one function or constant here. The screens' questions and
// captions are theirs.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <optional>

// A file's path as the user's messages show it, in the system's own
// separators, a byte of the name that is no text as U+FFFD.
QString ShownPath(const QString& path);

// What could not be done to a file.
enum class FileAction {
    Open,
    Create,
    Read,
    Write,
    Flush,
    Lock,
    ReadAsRecordFolder // the folder of the rollback records
};

// The message of a failed operation on a file: what could not be done, and
// the system's reason (an empty one: an unknown error).
QString FileErrorMessage(const QString& path, FileAction what, const QString& reason);

// vormel-save's edits: a file the game rewrote between the load and the
// write.
QString ChangedSinceLoadMessage(const QString& path);

// Reasons that are not the system's.
QString EndsEarlyReason();     // a read that found the end of the file sooner
QString InjectedFaultReason(); // a failure made by a test
// The program's own words for the system errors (errno) players meet: a
// missing file, no permission, a full disk and the like; none for the rest.
std::optional<QString> SystemErrorWords(int code);
// Why EditorDataFolder gave no folder.
QString NoDataFolderReason();
// A write that found the save replaced (another file put in its place) or
// changed by another program each time it read it again, and gave up.
QString KeptReplacedReason();

// What a write says that found, after its flush, another file at the save's
// path: the change went into the file that was replaced there (the game
// saves by renaming a new file over the old), and of the file the path names
// now, whether it holds the change too, was left without it, or (after a
// failure, whose message follows) is as the failure says.
enum class ReplacedSaveNow { HoldsTheChange, NotWritten, AsTheFailureSays };
QString WrittenIntoReplacedNotice(const QString& path, ReplacedSaveNow now);

// The message that refuses a file that is no regular file (a folder, a
// FIFO, a device): nothing is read from it.
QString NotRegularFileMessage(const QString& path);

// The files of the messages.
enum class FileRole { Save, Snapshot };

// The one message for a file shorter than needed bytes.
QString TooShortMessage(FileRole role, const QString& path, qint64 size, std::size_t needed);
// A file that is not there.
QString MissingFileMessage(FileRole role, const QString& path);
// The writes into a save that a rollback record tells of.
enum class RecordedWrite { Save, ScenarioChange, Restore };
// An operation's words for the end of its messages: the file is as it was,
// or may not be; and which write it is, for the record.
struct OperationWords {
    QStringView Untouched;
    QStringView MaybeChanged;
    RecordedWrite Write;
};
// How far a failed write into a save got.
enum class WriteFailure {
    Untouched,   // it failed before the record: nothing was written
    NoBackup,    // the backup it needs could not be made: nothing was written
    PutBack,     // what was written was put back
    MaybeChanged // putting it back failed too
};
// The message of a failed write: the cause (the file's error message), what
// became of the file in the operation's words, and the backup's warning
// where the file was written without one.
QString WriteFailedMessage(WriteFailure failure, const QString& cause, const OperationWords& words,
                           const std::optional<QString>& backupWarning = std::nullopt);

// The notice after a write that was cut off was undone.
QString RolledBackNotice(RecordedWrite what);
// What a load or a write says when another editor holds the save's record
// past the wait.
inline constexpr QStringView kAnotherEditorWriting =
    u"別のエディターがこのセーブファイルに書き込み中です";
// A write into the save at path refused for that.
QString AnotherEditorWritingMessage(const QString& path);
// A load that left the record for that.
QString AnotherEditorKeepsRecordNotice();

// The rollback record's own messages. A write refused because its record
// could not be made, after the cause (a file's error message).
QString RecordNotMadeMessage(const QString& cause);
// Why a record found pending was set aside (moved to recordPath, or left
// there where it could not be moved), leaving the save alone.
enum class SetAsideReason {
    TooLong,        // longer than any record can be
    Unreadable,     // no whole record
    SaveNotThere,   // the save it names (recordedSave) is another file now, or gone
    SizeDiffers,    // the save's length is neither of the record's
    RewrittenSince, // the save holds bytes the record does not know
    NotAFile        // a link, a folder and the like in the record's place
};
QString RecordSetAsideNotice(SetAsideReason why, const QString& recordPath,
                             const QString& recordedSave = QString());
// A write cut off whose old bytes could not be put back, after the cause:
// the record at recordPath stays for the next load.
QString RecordNotPutBackMessage(const QString& cause, const QString& recordPath,
                                RecordedWrite what);
// The save holds what the record tells, but the record could not be cleared.
QString RecordNotClearedNotice(const QString& recordPath);
// A write refused because an earlier write's record, found and settled just
// before it, changed the save: that record's notice (none: the general words)
// and why this write did not begin.
QString EarlierWriteChangedSaveMessage(const std::optional<QString>& notice);

// What a write says when it found something other than a regular file of
// one name in the place of the save's record file, and moved it to aside
// (the write then made its own record).
QString RecordPlaceSetAsideNotice(const QString& aside);

// Backups: why no backup was made, and the warning that says so.
QString ReasonLine(const QString& reason);
QString BackupTooLongReason(qint64 size, qint64 longest);
QString FolderNotMadeReason(const QString& folder, const QString& why);
QString BackupNotMadeWarning(const QString& savePath, const QString& cause,
                             const QString& backupFolder);

// A restore refused before anything was written: the save and the reason.
QString RestoreRefusedMessage(const QString& savePath, const QString& reason);
QString NotASaveBackupReason(const QString& backupPath, qint64 size);

// A snapshot capture that failed, after the cause: nothing was written to
// the snapshot file at snapshotPath, or the old snapshot file stays.
QString SnapshotNotWrittenMessage(const QString& cause, const QString& snapshotPath);
QString SnapshotKeptMessage(const QString& cause);
