/*
 * Makes the file chooser's drive list. On Windows, Drives takes the drive letters as they come;
 * elsewhere it reads the mount table and passes it to DrivesOf, which keeps what IsUserVolume
 * accepts, adds the home folder's volume and sorts by root.
 */
#include "screens/Drives.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>
#include <algorithm>

namespace {

// File systems of the kernel's own, which hold no user's files.
const QList<QByteArray> kSystemTypes = {
    "proc",       "sysfs",    "devtmpfs",  "devpts",      "cgroup",      "cgroup2",
    "securityfs", "debugfs",  "tracefs",   "pstore",      "bpf",         "mqueue",
    "hugetlbfs",  "configfs", "fusectl",   "binfmt_misc", "efivarfs",    "autofs",
    "rpc_pipefs", "nsfs",     "selinuxfs", "overlay",     "fuse.portal", "fuse.gvfsd-fuse",
};

} // namespace

bool IsUserVolume(const MountedVolume& volume) {
    if (volume.Root == QDir::rootPath()) {
        return true;
    }
    if (kSystemTypes.contains(volume.Type)) {
        return false;
    }
    // One folder with a leading dot anywhere in the path is enough to leave the volume out.
    const QStringList folders = volume.Root.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (std::any_of(folders.begin(), folders.end(),
                    [](const QString& folder) { return folder.startsWith(QLatin1Char('.')); })) {
        return false;
    }
    const bool inMemory = volume.Type == "tmpfs" || volume.Type == "ramfs";
    const auto under = [&folders](const char* folder) {
        return folders.contains(QLatin1String(folder));
    };
    // A tmpfs at /tmp stays, one at /run/user/1000 goes. The folder name counts at any depth, so a
    // tmpfs at /mnt/dev goes too.
    return !(inMemory && (under("dev") || under("run") || under("sys") || under("proc")));
}

QList<Drive> DrivesOf(const QList<MountedVolume>& mounted, const QString& homeVolumeRoot) {
    const QString top = QDir::rootPath();
    QList<Drive> drives{{top, QString()}};
    for (const MountedVolume& volume : mounted) {
        // When a root is mounted more than once, the first entry accepted for it stays.
        const bool listed = std::any_of(drives.begin(), drives.end(),
                                        [&](const Drive& d) { return d.Root == volume.Root; });
        // "/" is in the list from the start, even if the table lacks it, so its entry only
        // supplies the name.
        if (volume.Root == top) {
            drives.front().Name = volume.Name;
        } else if (!listed && (IsUserVolume(volume) || volume.Root == homeVolumeRoot) &&
                   QFileInfo(volume.Root).isDir()) {
            drives << Drive{volume.Root, volume.Name};
        }
    }
    // Sorting starts at the second drive to keep "/" in front, where DrivesOf also expects it
    // while filling in the name.
    std::sort(drives.begin() + 1, drives.end(),
              [](const Drive& a, const Drive& b) { return a.Root < b.Root; });
    return drives;
}

QList<Drive> Drives() {
#ifdef Q_OS_WIN
    QList<Drive> drives;
    const auto letters = QDir::drives();
    for (const QFileInfo& letter : letters) {
        const QStorageInfo volume(letter.absolutePath());
        drives << Drive{letter.absolutePath(), volume.name()};
    }
    return drives;
#else
    QList<MountedVolume> mounted;
    const auto volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes) {
        mounted << MountedVolume{volume.rootPath(), volume.fileSystemType(), volume.name()};
    }
    // The home volume's root goes along so that it is listed even where the filter would refuse
    // it, such as an overlay.
    return DrivesOf(mounted, QStorageInfo(QDir::homePath()).rootPath());
#endif
}
