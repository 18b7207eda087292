#include "cli/BackupCommands.h"

#include "cli/SaveReport.h"
#include "files/Backup.h"
#include "files/SaveError.h"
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
        if (RegularFileSize(path) < 0) {
            InputFile file(save); // says why the save cannot be read
        }
        for (const SaveBackup& backup : BackupsOfSave(path)) {
            const BackupComparison comparison = CompareWithBackup(path, backup.Path);
            out << prefix << ShownPath(backup.Path) << '\t'
                << backup.Time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")) << '\t'
                << backup.Size << '\t'
                << (comparison.FieldsCompared
                        ? Decimal(static_cast<qint64>(comparison.Fields.size()))
                        : QStringLiteral("-"))
                << '\n';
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
        from = FileNameOf(backups.front().Path);
    }
    const int differs = SaveReport::Diff(save, from, out, err);
    if (dryRun || differs == SaveReport::kFailed) {
        return differs;
    }
    if (differs == SaveReport::kNothingFound) {
        out << save.Shown << " already holds the bytes of " << from.Shown << "; nothing written\n";
        out.Flush();
        return SaveReport::kNothingFound;
    }
    try {
        const RestoreResult restored = RestoreFromBackup(savePath, EditorPath(from));
        out << "restored " << save.Shown << " from " << from.Shown << '\n';
        if (restored.Undo) {
            out << "the file as it was: " << ShownPath(*restored.Undo) << '\n';
        }
        if (restored.Notice) {
            Say(out, err, *restored.Notice);
        }
        out.Flush();
        return SaveReport::kNothingFound;
    } catch (const SaveFileError& error) {
        return Failed(out, err, error.Message);
    }
}

} // namespace BackupCommands
