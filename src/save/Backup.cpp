/*
 * Copies a save into a backup folder before its first write and prunes that save's older copies. A
 * writer calls ReadBeforeWrite first and passes its bytes to BackUpBeforeFirstWrite; both consult
 * LoadedSave.BackupMade, which the second sets on success, so the order matters. Failures travel
 * as SaveFileError up to BackUpBeforeFirstWrite, which turns them into a message instead of
 * stopping the write.
 */
#include "Backup.h"

#include "BinaryFile.h"
#include "LoadedSave.h"
#include "SaveError.h"
#include "SaveLayout.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

QString BackupFolderOverride;

namespace {

// Whether LoadedSave's file is still to be backed up before a write.
bool BackupDue() {
    return !LoadedSave.BackupMade;
}

[[noreturn]] void Fail(const QString& reason) {
    throw SaveFileError(QStringLiteral("理由：%1").arg(reason));
}

// "Save01.fts-3f2a9c1e-": what the names of one save's backups begin with.
QString BackupPrefix(const QString& path) {
    const QFileInfo info(path);
    // Hashing the absolute path keeps saves of the same file name in different folders apart, so
    // pruning one leaves the other's backups alone.
    const QByteArray hash =
        QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(8);
    return info.fileName() + QLatin1Char('-') + QString::fromLatin1(hash) + QLatin1Char('-');
}

// Removes the save's backups beyond the newest kBackupsKeptPerSave. Names
// sort by their time; a number after the time ("-2") orders backups made
// within one second.
void RemoveOldBackups(QDir folder, const QString& prefix) {
    QStringList names = folder.entryList({prefix + QStringLiteral("*.bak")}, QDir::Files);
    const auto key = [&](const QString& name) {
        const QString rest = name.mid(prefix.size()).chopped(4); // yyyyMMdd-HHmmss[-n]
        // The time stamp is 15 characters, and mid(16) skips the dash after it. Without a suffix
        // toInt gives 0, which sorts before 2; comparing as numbers puts 10 after 9.
        return std::make_pair(rest.left(15), rest.mid(16).toInt());
    };
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return key(a) > key(b); });
    for (qsizetype i = kBackupsKeptPerSave; i < names.size(); ++i) {
        folder.remove(names[i]);
    }
}

} // namespace

QString BackupFolder() {
    if (!BackupFolderOverride.isEmpty()) {
        return BackupFolderOverride;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty result tells BackUpSaveFile that there is no folder to use.
    return data.isEmpty() ? QString() : data + QStringLiteral("/backups");
}

QString BackUpSaveFile(const QString& path, const QByteArray& bytes) {
    const QString folderPath = BackupFolder();
    if (folderPath.isEmpty()) {
        Fail(QStringLiteral("利用者のデータフォルダーが見つかりません"));
    }
    if (!QDir().mkpath(folderPath)) {
        Fail(QStringLiteral("フォルダー「%1」を作れません").arg(ShownPath(folderPath)));
    }
    QDir folder(folderPath);
    const QString prefix = BackupPrefix(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = prefix + stamp + QStringLiteral(".bak");
    // The second backup within one second gets "-2", the third "-3", so an existing backup is not
    // overwritten.
    for (int n = 2; folder.exists(name); ++n) {
        name = prefix + stamp + QStringLiteral("-%1.bak").arg(n);
    }
    WriteWholeFile(folder.filePath(name), bytes);
    // Pruning comes after the write, so a write that throws costs no older backup.
    RemoveOldBackups(folder, prefix);
    return folder.filePath(name);
}

QByteArray ReadBeforeWrite(BinaryFile& file) {
    // While a backup is due the whole file is read, because these bytes become the backup;
    // afterwards the first kMinFileSize bytes cover every field.
    return file.Read(0, BackupDue() ? file.Size() : qint64(SaveLayout::kMinFileSize));
}

std::optional<QString> BackUpBeforeFirstWrite(const QByteArray& fileBytes) {
    if (!BackupDue()) {
        return std::nullopt;
    }
    try {
        BackUpSaveFile(LoadedSave.SavePath, fileBytes);
        // Reached only when the backup did not throw; after a failure the flag stays false and the
        // next write tries again.
        LoadedSave.BackupMade = true;
        return std::nullopt;
    } catch (const SaveFileError& error) {
        return QStringLiteral("ファイル「%1」のバックアップを作れませんでした。"
                              "書き込みはバックアップなしで行いました。\n%2\n"
                              "バックアップの保存先：%3")
            .arg(ShownPath(LoadedSave.SavePath), error.Message, ShownPath(BackupFolder()));
    }
}
