#include "files/Backup.h"

#include "files/BinaryFile.h"
#include "files/DataFolder.h"
#include "files/SaveError.h"
#include "files/SystemFile.h"
#include "files/TestSeams.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace {

[[noreturn]] void Fail(const QString& reason) {
    throw SaveFileError(ReasonLine(reason));
}

// The longest file name part of a backup's name, in bytes of UTF-8: with
// the hash, the time, a counter and the temporary name of the copy it stays
// within the 255 bytes (POSIX) or UTF-16 units (Windows) a file name may have.
constexpr qsizetype kLongestNamePart = 200;

// The save's file name, shortened to kLongestNamePart bytes of UTF-8: the
// name's length on a POSIX disk, where Qt names files in UTF-8, and never
// less than its length in UTF-16 units, so it fits on Windows as well (and
// on a POSIX disk that Windows reaches, as a share or under Wine).
QString NamePart(const QString& fileName) {
    QString name = fileName;
    while (name.toUtf8().size() > kLongestNamePart) {
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    }
    return name;
}

// "Save01.fts-3f2a9c1e-": what the names of the backups of the save at the
// absolute path begin with.
QString PrefixOf(const QString& absolutePath) {
    const QByteArray hash =
        QCryptographicHash::hash(absolutePath.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return NamePart(QFileInfo(absolutePath).fileName()) + QLatin1Char('-') +
           QString::fromLatin1(hash) + QLatin1Char('-');
}

// The prefix of the save's backups, and the one earlier versions named them
// by. A save is named by its path with links and ".." resolved, so that one
// reached through a linked folder (a Wine prefix's drive letter, a game
// folder linked elsewhere) has the same backups as through its real path.
// Not by the file's identity: the game may save by writing a new file over
// the old one's name, and its backups would then be lost from view at every
// save of the game. Earlier versions hashed the path as it was given.
struct Prefixes {
    QString Current;
    QString Earlier;
};

Prefixes BackupPrefixes(const QString& path) {
    const QFileInfo info(path);
    const QString given = info.absoluteFilePath();
    const QString resolved = info.canonicalFilePath();
    return {PrefixOf(resolved.isEmpty() ? given : resolved), PrefixOf(given)};
}

const QString kStampFormat = QStringLiteral("yyyyMMdd'T'HHmmss'Z'");
// Backups named before the time was UTC: local time, without the zone.
const QString kLocalStampFormat = QStringLiteral("yyyyMMdd-HHmmss");

// When a backup was made and its number within that second (1 for none).
struct BackupTime {
    QDateTime Time;
    int Number = 1;

    bool operator<(const BackupTime& other) const {
        return Time != other.Time ? Time < other.Time : Number < other.Number;
    }
};

// The time in a backup's name after the save's prefix: "20261220T053005Z",
// "20261220T053005Z-2", or the local time of earlier backups
// "20261220-143005[-2]". None for any other name.
std::optional<BackupTime> TimeOf(const QString& name, const QString& prefix) {
    if (!name.startsWith(prefix) || !name.endsWith(QLatin1String(".bak"))) {
        return std::nullopt;
    }
    const QString rest = name.mid(prefix.size()).chopped(4);
    const qsizetype dash = rest.indexOf(QLatin1Char('-'), 9);
    const QString stamp = dash < 0 ? rest : rest.left(dash);
    BackupTime t;
    if (dash >= 0) {
        bool ok = false;
        t.Number = rest.mid(dash + 1).toInt(&ok);
        if (!ok || t.Number < 2) {
            return std::nullopt;
        }
    }
    if (stamp.size() == 16) {
        t.Time = QDateTime::fromString(stamp, kStampFormat);
        t.Time.setTimeSpec(Qt::UTC);
    } else if (stamp.size() == 15) {
        t.Time = QDateTime::fromString(stamp, kLocalStampFormat).toUTC();
    }
    if (!t.Time.isValid()) {
        return std::nullopt;
    }
    return t;
}

struct Backup {
    QString Name;
    BackupTime Time;
};

// The save's backups among the folder's names, newest first: only names
// that begin with one of its prefixes exactly (no pattern) and carry a time.
std::vector<Backup> BackupsOf(const QStringList& names, const Prefixes& prefixes) {
    std::vector<Backup> found;
    for (const QString& name : names) {
        auto time = TimeOf(name, prefixes.Current);
        if (!time && prefixes.Earlier != prefixes.Current) {
            time = TimeOf(name, prefixes.Earlier);
        }
        if (time) {
            found.push_back({name, *time});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Backup& a, const Backup& b) { return b.Time < a.Time; });
    return found;
}

// Removes the save's unfinished copies that a backup cut short (the program
// was ended during it) left behind; a copy that another run is still making
// stays.
void RemoveLeftoverCopies(const QDir& folder, const QStringList& names, const QString& prefix) {
    for (const QString& name : names) {
        const std::optional<QString> backup = SystemFile::FinalNameOfTemporary(name);
        if (backup && TimeOf(*backup, prefix)) {
            SystemFile::RemoveAbandonedFile(folder.filePath(name));
        }
    }
}

// The time of a new backup: now, or where the clock stands behind the
// newest backup (it was set back), the next number after the newest, so
// that the new backup is always the newest.
BackupTime NewBackupTime(const std::vector<Backup>& existing) {
    QDateTime now = Seams().BackupClock ? Seams().BackupClock() : QDateTime::currentDateTimeUtc();
    now = now.toUTC();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    BackupTime t{now, 1};
    if (!existing.empty() && !(existing.front().Time < t)) {
        t = existing.front().Time;
        ++t.Number;
    }
    return t;
}

QString BackupName(const QString& prefix, const BackupTime& t) {
    QString name = prefix + t.Time.toString(kStampFormat);
    if (t.Number > 1) {
        name += QStringLiteral("-%1").arg(t.Number);
    }
    return name + QStringLiteral(".bak");
}

} // namespace

QString BackupFolder() {
    if (!Seams().BackupFolder.isEmpty()) {
        return Seams().BackupFolder;
    }
    return EditorDataFolder(QStringLiteral("backups"));
}

QString BackUpSaveFile(BinaryFile& save, const QString& keep) {
    if (save.Size() > kLongestBackedUpFile) {
        Fail(BackupTooLongReason(save.Size(), kLongestBackedUpFile));
    }
    const QString folderPath = BackupFolder();
    if (folderPath.isEmpty()) {
        Fail(NoDataFolderReason());
    }
    SystemError error;
    if (!SystemFile::MakePrivateFolder(folderPath, error)) {
        Fail(FolderNotMadeReason(folderPath, SystemErrorReason(error)));
    }
    const QDir folder(folderPath);
    const Prefixes prefixes = BackupPrefixes(save.Path());
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    RemoveLeftoverCopies(folder, names, prefixes.Current);
    const std::vector<Backup> backups = BackupsOf(names, prefixes);
    const BackupTime time = NewBackupTime(backups);
    const QString path = folder.filePath(BackupName(prefixes.Current, time));
    if (!CopyWholeFile(save, path, save.Permissions(), kLongestBackedUpFile)) {
        Fail(BackupTooLongReason(-1, kLongestBackedUpFile));
    }
    // The new backup is the newest; the oldest beyond the kept ones go.
    for (std::size_t i = kBackupsKeptPerSave - 1; i < backups.size(); ++i) {
        const QString old = folder.filePath(backups[i].Name);
        if (keep.isEmpty() || QFileInfo(old) != QFileInfo(keep)) {
            QFile::remove(old);
        }
    }
    return path;
}

std::vector<SaveBackup> BackupsOfSave(const QString& savePath) {
    std::vector<SaveBackup> found;
    const QString folderPath = BackupFolder();
    if (folderPath.isEmpty()) {
        return found;
    }
    const QDir folder(folderPath);
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    for (const Backup& backup : BackupsOf(names, BackupPrefixes(savePath))) {
        const QString path = folder.filePath(backup.Name);
        const qint64 size = RegularFileSize(path);
        if (size >= 0) {
            found.push_back({path, backup.Time.Time, size, backup.Time.Number});
        }
    }
    return found;
}
