/*
 * Collects the drives for the file chooser. On Windows they are the drive letters; elsewhere
 * DrivesOf filters and sorts the mounted volumes, and WineDrives adds the C: folders it finds
 * below the home folder. Drives reads the mount table and the environment and hands the results to
 * these two, which take all such input as arguments. Each of the two drops repeated roots within
 * its own list.
 */
#include "screens/Drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace {

// File systems of the kernel's own, which hold no user's files.
const QList<QByteArray> kSystemTypes = {
    "proc",       "sysfs",    "devtmpfs",  "devpts",      "cgroup",      "cgroup2",
    "securityfs", "debugfs",  "tracefs",   "pstore",      "bpf",         "mqueue",
    "hugetlbfs",  "configfs", "fusectl",   "binfmt_misc", "efivarfs",    "autofs",
    "rpc_pipefs", "nsfs",     "selinuxfs", "overlay",     "fuse.portal", "fuse.gvfsd-fuse",
};

// The drive entry of the Wine prefix at prefix, when it has a C: drive; the
// caption "C: (name)".
std::optional<Drive> WineDrive(const QString& prefix, const QString& name) {
    // The canonical path is empty when the folder does not exist. It also resolves links, so two
    // prefixes that lead to one folder get the same Root, which WineDrives uses to drop the
    // second.
    const QString real = QFileInfo(prefix + QStringLiteral("/drive_c")).canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isDir()) {
        return std::nullopt;
    }
    return Drive{real, QString(), QStringLiteral("C: (%1)").arg(name)};
}

// The folders directly in folder, by name (one listing).
QStringList FoldersIn(const QString& folder) {
    // A folder that does not exist gives an empty list, so a launcher that is not installed simply
    // adds nothing.
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The game's name in Steam's manifest of the app in the steamapps folder
// ("name" "…" in appmanifest_<app>.acf), or empty.
QString SteamGameName(const QString& steamApps, const QString& app) {
    QFile manifest(steamApps + QStringLiteral("/appmanifest_%1.acf").arg(app));
    if (!manifest.open(QIODevice::ReadOnly)) {
        return QString();
    }
    // Static, so the pattern is compiled once for all manifests. From "name" "Some Game" it
    // captures Some Game, up to the next quote.
    static const QRegularExpression name(QStringLiteral(R"re("name"\s+"([^"]+)")re"));
    // Reads no more than 64 KiB. A name further in is not found, and the caller then shows the
    // app's number.
    const auto match = name.match(QString::fromUtf8(manifest.read(64 * 1024)));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

} // namespace

bool IsUserVolume(const MountedVolume& volume) {
    // Must come before the type test: a root file system of type overlay would otherwise be turned
    // away.
    if (volume.Root == QDir::rootPath()) {
        return true;
    }
    if (kSystemTypes.contains(volume.Type)) {
        return false;
    }
    // One hidden folder anywhere on the path is enough: "/home/a/.cache/x" is out because of
    // ".cache".
    const QStringList folders = volume.Root.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (std::any_of(folders.begin(), folders.end(),
                    [](const QString& folder) { return folder.startsWith(QLatin1Char('.')); })) {
        return false;
    }
    const bool inMemory = volume.Type == "tmpfs" || volume.Type == "ramfs";
    const auto under = [&folders](const char* folder) {
        return folders.contains(QLatin1String(folder));
    };
    // Both conditions must hold: a tmpfs on /tmp stays, one on /run/user/1000 goes, and an ext4
    // disk on /run/media/a/disk stays because it is not in memory.
    return !(inMemory && (under("dev") || under("run") || under("sys") || under("proc")));
}

QList<Drive> DrivesOf(const QList<MountedVolume>& mounted, const QString& homeVolumeRoot) {
    const QString top = QDir::rootPath();
    // "/" is entered before the table is read, so the list is never empty and front() below is
    // valid even if the table does not mention it.
    QList<Drive> drives{{top, QString(), QString()}};
    for (const MountedVolume& volume : mounted) {
        const bool listed = std::any_of(drives.begin(), drives.end(),
                                        [&](const Drive& d) { return d.Root == volume.Root; });
        // "/" is already in the list, so a mount there only supplies its name. Of other volumes
        // with the same root, the first one accepted is kept.
        if (volume.Root == top) {
            drives.front().Name = volume.Name;
        } else if (!listed && (IsUserVolume(volume) || volume.Root == homeVolumeRoot) &&
                   QFileInfo(volume.Root).isDir()) {
            drives << Drive{volume.Root, volume.Name, QString()};
        }
    }
    // Starts at the second entry, which leaves "/" in front.
    std::sort(drives.begin() + 1, drives.end(),
              [](const Drive& a, const Drive& b) { return a.Root < b.Root; });
    return drives;
}

// The order of the searches matters: a folder reached in two ways keeps the caption of the first,
// so $WINEPREFIX goes before the launchers.
QList<Drive> WineDrives(const QString& home, const QString& winePrefix) {
    QList<Drive> drives;
    // Takes the empty result of WineDrive as well, so callers need not test for it.
    const auto add = [&drives](std::optional<Drive> drive) {
        if (drive && std::none_of(drives.begin(), drives.end(),
                                  [&](const Drive& d) { return d.Root == drive->Root; })) {
            drives << *drive;
        }
    };
    // A path in the home folder as its user writes it: "~/.wine".
    const auto tilde = [&home](const QString& path) {
        // The slash after home keeps "/home/ab/.wine" from counting as inside "/home/a". With home
        // "/home/a", the path "/home/a/.wine" becomes "~/.wine".
        const QString clean = QDir::cleanPath(path);
        return clean.startsWith(home + QLatin1Char('/'))
                   ? QStringLiteral("~") + clean.mid(home.size())
                   : clean;
    };
    if (!winePrefix.isEmpty() && QDir::isAbsolutePath(winePrefix)) {
        add(WineDrive(winePrefix, tilde(winePrefix)));
    }
    add(WineDrive(home + QStringLiteral("/.wine"), QStringLiteral("~/.wine")));
    // Where one of these folders is a link to the other, the second round finds the same real
    // paths and adds nothing.
    for (const char* steam : {"/.steam/steam/steamapps", "/.local/share/Steam/steamapps"}) {
        const QString steamApps = home + QLatin1String(steam);
        const QString compat = steamApps + QStringLiteral("/compatdata");
        for (const QString& app : FoldersIn(compat)) {
            const QString game = SteamGameName(steamApps, app);
            add(WineDrive(compat + QLatin1Char('/') + app + QStringLiteral("/pfx"),
                          QStringLiteral("Steam %1").arg(game.isEmpty() ? app : game)));
        }
    }
    const QString games = home + QStringLiteral("/Games");
    for (const QString& game : FoldersIn(games)) {
        const QString prefix = games + QLatin1Char('/') + game;
        // Other folders may lie in Games as well; one without system.reg is passed over before
        // drive_c is looked for.
        if (QFileInfo(prefix + QStringLiteral("/system.reg")).isFile()) {
            add(WineDrive(prefix, tilde(prefix)));
        }
    }
    for (const char* bottles : {"/.local/share/bottles/bottles",
                                "/.var/app/com.usebottles.bottles/data/bottles/bottles"}) {
        const QString folder = home + QLatin1String(bottles);
        for (const QString& bottle : FoldersIn(folder)) {
            add(WineDrive(folder + QLatin1Char('/') + bottle,
                          QStringLiteral("Bottles %1").arg(bottle)));
        }
    }
    return drives;
}

QList<Drive> Drives() {
#ifdef Q_OS_WIN
    QList<Drive> drives;
    const auto letters = QDir::drives();
    for (const QFileInfo& letter : letters) {
        const QStorageInfo volume(letter.absolutePath());
        drives << Drive{letter.absolutePath(), volume.name(), QString()};
    }
    return drives;
#else
    QList<MountedVolume> mounted;
    const auto volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes) {
        mounted << MountedVolume{volume.rootPath(), volume.fileSystemType(), volume.name()};
    }
    // The volume that holds the home folder is passed separately so that DrivesOf keeps it even
    // where IsUserVolume says no. An unset WINEPREFIX arrives as an empty string, which WineDrives
    // skips.
    return DrivesOf(mounted, QStorageInfo(QDir::homePath()).rootPath()) +
           WineDrives(QDir::homePath(), qEnvironmentVariable("WINEPREFIX"));
#endif
}
