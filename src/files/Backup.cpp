#include "files/Backup.h"

#include "files/BinaryFile.h"
#include "files/DataFolder.h"
#include "files/FileIdentity.h"
#include "files/FileNames.h"
#include "files/SaveError.h"
#include "files/SystemFile.h"
#include "files/TestSeams.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace {

[[noreturn]] void Fail(const QString& reason) {
    throw SaveFileError(ReasonLine(reason));
}

// The longest part of a folder's name that a game folder's backup folder
// takes, in bytes of UTF-8 (the hash keeps two such folders apart).
constexpr qsizetype kLongestFolderPart = 60;

// The name shortened to kLongestFolderPart bytes of UTF-8, never less than
// its length in UTF-16 units, so that it fits on POSIX and on Windows alike.
QString NamePart(const QString& name) {
    QString part = FileNames::Shown(name);
    while (part.toUtf8().size() > kLongestFolderPart) {
        part.chop(part.size() >= 2 && part.back().isLowSurrogate() ? 2 : 1);
    }
    return part;
}

// The backup folder of the saves of the game folder at folderPath (resolved):
// "saves-0123456789abcdef". Windows names a file in any letter case, so
// there the path is hashed with its case folded.
QString GameFolderPart(const QString& folderPath) {
#ifdef Q_OS_WIN
    const QString key = folderPath.toCaseFolded();
#else
    const QString& key = folderPath;
#endif
    const QByteArray hash =
        QCryptographicHash::hash(FileNames::Bytes(key), QCryptographicHash::Sha1).toHex().left(16);
    return NamePart(QFileInfo(folderPath).fileName()) + QLatin1Char('-') +
           QString::fromLatin1(hash);
}

QString Joined(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

// The folder of the backups of the save at the resolved path.
QString SaveFolder(const QString& root, const QString& resolved) {
    const QFileInfo info(resolved);
    return Joined(Joined(root, GameFolderPart(info.path())), info.fileName());
}

// When a backup was made: its name's UTC stamp "yyyyMMddTHHmmssZ" (16
// characters, which sort as the times do) and its number within that second
// (1 for none).
struct BackupTime {
    QString Stamp;
    int Number = 1;

    bool operator<(const BackupTime& other) const {
        return Stamp != other.Stamp ? Stamp < other.Stamp : Number < other.Number;
    }
};

constexpr qsizetype kStampLength = 16;
const QLatin1String kBackupEnd(".bak");

bool AllDigits(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The digits of the stamp at from, as a number.
int Digits(const QString& stamp, qsizetype from, qsizetype count) {
    return QStringView(stamp).mid(from, count).toInt();
}

// The time in a backup's name, exactly as the editor writes it:
// "20261220T053005Z.bak" or "20261220T053005Z-2.bak" (a number of 2 or more,
// without a sign, blank or leading zero), of a real date and time. None for
// any other name.
std::optional<BackupTime> TimeOf(const QString& name) {
    if (name.size() < kStampLength + kBackupEnd.size() || !name.endsWith(kBackupEnd)) {
        return std::nullopt;
    }
    const QStringView stamp = QStringView(name).left(kStampLength);
    if (!AllDigits(stamp.left(8)) || stamp[8] != u'T' || !AllDigits(stamp.mid(9, 6)) ||
        stamp[15] != u'Z') {
        return std::nullopt;
    }
    BackupTime t{stamp.toString(), 1};
    if (!QDate::isValid(Digits(t.Stamp, 0, 4), Digits(t.Stamp, 4, 2), Digits(t.Stamp, 6, 2)) ||
        !QTime::isValid(Digits(t.Stamp, 9, 2), Digits(t.Stamp, 11, 2), Digits(t.Stamp, 13, 2))) {
        return std::nullopt;
    }
    const QStringView rest =
        QStringView(name).mid(kStampLength, name.size() - kStampLength - kBackupEnd.size());
    if (!rest.isEmpty()) {
        const QStringView number = rest.mid(1);
        if (rest[0] != u'-' || number.isEmpty() || number.size() > 9 || number[0] == u'0' ||
            !AllDigits(number)) {
            return std::nullopt;
        }
        t.Number = number.toInt();
        if (t.Number < 2) {
            return std::nullopt;
        }
    }
    return t;
}

struct Backup {
    QString Name;
    BackupTime Time;
};

// The backups among a save folder's names, newest first.
std::vector<Backup> BackupsOf(const QStringList& names) {
    std::vector<Backup> found;
    for (const QString& name : names) {
        if (const std::optional<BackupTime> time = TimeOf(name)) {
            found.push_back({name, *time});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Backup& a, const Backup& b) { return b.Time < a.Time; });
    return found;
}

// Whether the entry at path is a regular file of the editor's (no link, no
// folder, no file with another name), and its size.
bool IsOwnFile(const QString& path, qint64* size = nullptr) {
    SystemError error;
    return SystemFile::KindOfEntry(path, error, size) == SystemFile::EntryKind::File;
}

// Removes the unfinished copies that a backup cut short (the program was
// ended during it) left behind; a copy that another run is still making
// stays.
void RemoveLeftoverCopies(const QString& folder, const QStringList& names) {
    for (const QString& name : names) {
        const std::optional<QString> backup = SystemFile::FinalNameOfTemporary(name);
        if (backup && TimeOf(*backup)) {
            SystemFile::RemoveAbandonedFile(Joined(folder, name));
        }
    }
}

QString StampOf(const QDateTime& time) {
    const QDateTime utc = time.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d%02d%02dT%02d%02d%02dZ", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second());
}

// The time of a new backup: now, or where the clock stands behind the
// newest backup (it was set back), the next number after the newest, so
// that the new backup is always the newest.
BackupTime NewBackupTime(const std::vector<Backup>& existing) {
    BackupTime t{
        StampOf(Seams().BackupClock ? Seams().BackupClock() : QDateTime::currentDateTimeUtc()), 1};
    if (!existing.empty() && !(existing.front().Time < t)) {
        t = existing.front().Time;
        ++t.Number;
    }
    return t;
}

QString BackupName(const BackupTime& t) {
    return t.Number > 1 ? QStringLiteral("%1-%2.bak").arg(t.Stamp).arg(t.Number)
                        : t.Stamp + kBackupEnd;
}

// The names in the folder; none where it cannot be read.
QStringList NamesIn(const QString& folder) {
    QStringList names;
    SystemError error;
    SystemFile::FolderNames(folder, names, error);
    return names;
}

bool SameFile(const QString& a, const QString& b) {
    FileIdentity x;
    FileIdentity y;
    SystemError error;
    return SystemFile::IdentityOfPath(a, x, error) && SystemFile::IdentityOfPath(b, y, error) &&
           x == y;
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
    const QString root = BackupFolder();
    if (root.isEmpty()) {
        Fail(NoDataFolderReason());
    }
    // The backup folder itself is the owner's only, as every folder below it:
    // the names of the folders say which saves the user has.
    const QString folder = SaveFolder(root, save.ResolvedPath());
    SystemError error;
    for (const QString& made : {root, folder}) {
        if (!SystemFile::MakePrivateFolder(made, error)) {
            Fail(FolderNotMadeReason(made, SystemErrorReason(error)));
        }
    }
    const QStringList names = NamesIn(folder);
    RemoveLeftoverCopies(folder, names);
    const std::vector<Backup> backups = BackupsOf(names);
    const QString path = Joined(folder, BackupName(NewBackupTime(backups)));
    if (!CopyWholeFile(save, path, save.Permissions(), kLongestBackedUpFile)) {
        Fail(BackupTooLongReason(-1, kLongestBackedUpFile));
    }
    // The new backup is the newest; the oldest beyond the kept ones go.
    for (std::size_t i = kBackupsKeptPerSave - 1; i < backups.size(); ++i) {
        const QString old = Joined(folder, backups[i].Name);
        if (IsOwnFile(old) && (keep.isEmpty() || !SameFile(old, keep))) {
            SystemFile::RemoveAbandonedFile(old);
        }
    }
    return path;
}

std::vector<SaveBackup> BackupsOfSave(const QString& savePath) {
    std::vector<SaveBackup> found;
    const QString root = BackupFolder();
    if (root.isEmpty()) {
        return found;
    }
    const QString folder = SaveFolder(root, SystemFile::ResolvedPath(savePath));
    for (const Backup& backup : BackupsOf(NamesIn(folder))) {
        const QString path = Joined(folder, backup.Name);
        qint64 size = 0;
        if (IsOwnFile(path, &size)) {
            const QString& s = backup.Time.Stamp;
            const QDateTime time(QDate(Digits(s, 0, 4), Digits(s, 4, 2), Digits(s, 6, 2)),
                                 QTime(Digits(s, 9, 2), Digits(s, 11, 2), Digits(s, 13, 2)),
                                 Qt::UTC);
            found.push_back({path, time, size, backup.Time.Number});
        }
    }
    return found;
}

QStringList SavesWithBackups(const QString& folder) {
    const QString root = BackupFolder();
    if (root.isEmpty()) {
        return {};
    }
    return NamesIn(Joined(root, GameFolderPart(SystemFile::ResolvedPath(folder))));
}
