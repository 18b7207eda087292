/*
 * Lists the backups of saves and puts one back, reporting in lines of text and an exit status. A
 * listing compares each backup with the save as it stands now. A restore settles on a backup,
 * checks its length, prints what differs and writes last, so a refusal or a dry run returns before
 * the write is reached. A SaveFileError thrown inside either try block becomes a message and
 * kFailed.
 */
#include "cli/BackupCommands.h"

#include "cli/SaveReport.h"
#include "files/Backup.h"
#include "files/FileNames.h"
#include "files/Messages.h"
#include "files/SaveError.h"
#include "format/SaveLayout.h"
#include "save/BackupRestore.h"

namespace BackupCommands {

namespace {

int Failed(TextOutput& out, TextOutput& err, const QString& message) {
    Say(out, err, message);
    return SaveReport::kFailed;
}

int ListOne(const FileName& save, const QString& prefix, TextOutput& out, TextOutput& err) {
    const QString path = EditorPath(save);
    try {
        // A save that is gone still has its backups, to be made anew from.
        const bool gone = IsSaveGone(path);
        // The save is opened even if it turns out to have no backups, so one that cannot be read
        // ends as kFailed and not as an empty list.
        if (!gone) {
            InputFile file(save); // says why the save cannot be read
        }
        for (const SaveBackup& backup : BackupsOfSave(path)) {
            QString fields = QStringLiteral("-");
            if (!gone) {
                const BackupComparison comparison = CompareWithBackup(path, backup.Path);
                if (comparison.FieldsCompared) {
                    fields = Decimal(static_cast<qint64>(comparison.Fields.size()));
                }
            }
            // T and Z are quoted, so toString copies them and converts nothing: backup.Time has to
            // be in UTC already.
            out << prefix << ShownPath(backup.Path) << '\t'
                << backup.Time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")) << '\t'
                << backup.Size << '\t' << fields << '\n';
        }
        return SaveReport::kNothingFound;
    } catch (const SaveFileError& error) {
        return Failed(out, err, error.Message);
    }
}

} // namespace

int Backups(const std::vector<FileName>& saves, TextOutput& out, TextOutput& err) {
    int status = SaveReport::kNothingFound;
    for (const FileName& save : saves) {
        const QString prefix = saves.size() > 1 ? save.Shown + QStringLiteral(": ") : QString();
        // The worst status wins whatever the order: 0, 2, 0 for three saves gives 2, and the saves
        // after a failed one are still listed.
        status = std::max(status, ListOne(save, prefix, out, err));
        if (!out.Ok()) {
            break;
        }
    }
    out.Flush();
    return status;
}

int Restore(const FileName& save, const std::optional<FileName>& backup, bool dryRun,
            TextOutput& out, TextOutput& err) {
    const QString savePath = EditorPath(save);
    FileName from;
    if (backup) {
        from = *backup;
    } else {
        const std::vector<SaveBackup> backups = BackupsOfSave(savePath);
        if (backups.empty()) {
            return Failed(out, err,
                          QStringLiteral("「%1」のバックアップは %2 にありません")
                              .arg(save.Shown, ShownPath(BackupFolder())));
        }
        // front() is the newest because the list runs newest first; it needs the check for an
        // empty list above.
        from = FileNameOf(backups.front().Path);
    }
    try {
        // A backup too short to be a save is refused as the editor refuses
        // it, before anything is compared.
        const qint64 backupLength = InputFile(from).Size();
        if (!IsRestorableLength(backupLength)) {
            return Failed(out, err,
                          RestoreRefusedMessage(
                              savePath, NotASaveBackupReason(EditorPath(from), backupLength)));
        }
        // A save that is gone or too short for the fields has no fields to
        // compare: the whole backup goes back.
        int differs = SaveReport::kFound;
        // This test comes before the next one, which has to open the save to learn its length.
        // Both branches leave differs at kFound, so a dry run reports a difference and a real run
        // goes on to the write.
        if (IsSaveGone(savePath)) {
            out << save.Shown << " is not there: the restore makes it anew from " << from.Shown
                << '\n';
        } else if (const qint64 length = InputFile(save).Size();
                   length < static_cast<qint64>(SaveLayout::kMinFileSize)) {
            out << save.Shown << " is " << length << " bytes, too short for a save: the restore "
                << "puts back the whole of " << from.Shown << '\n';
        } else {
            differs = SaveReport::Diff(save, from, out, err);
        }
        out.Flush();
        // A comparison that failed stops a real restore too: nothing is written over a save that
        // could not be compared.
        if (dryRun || differs == SaveReport::kFailed) {
            return differs;
        }
        // Equal files return here without calling RestoreFromBackup, so the save is not rewritten.
        if (differs == SaveReport::kNothingFound) {
            out << save.Shown << " already holds the bytes of " << from.Shown
                << "; nothing written\n";
            out.Flush();
            return SaveReport::kNothingFound;
        }
        const RestoreResult restored = RestoreFromBackup(savePath, EditorPath(from));
        out << (restored.Created ? "made " : "restored ") << save.Shown << " from " << from.Shown
            << '\n';
        if (restored.Undo) {
            out << "the file as it was: " << ShownPath(*restored.Undo) << '\n';
        }
        if (restored.Notice) {
            Say(out, err, *restored.Notice);
        }
        out.Flush();
        // The kFound of the comparison is not passed on: after a real restore, status 1 would read
        // as a difference that remains.
        return SaveReport::kNothingFound;
    } catch (const SaveFileError& error) {
        return Failed(out, err, error.Message);
    }
}

} // namespace BackupCommands
