// The drives of the file chooser's drive list: on Windows the drive letters,
// elsewhere the mounted file systems a user keeps files on.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A drive of Drive1: its root and the volume's name (may be empty).
struct Drive {
    QString Root;
    QString Name;
};

// A mounted file system as the mount table gives it.
struct MountedVolume {
    QString Root;
    QByteArray Type; // "ext4", "tmpfs", "proc" …
    QString Name;
};

// Whether a mounted file system is one a user keeps files on: not the
// kernel's own (proc, sysfs, devtmpfs, devpts, cgroup …), no memory file
// system under a "dev", "run", "sys" or "proc" folder (/dev/shm,
// /run/user/1000), no layer
// of an overlay, no hidden folder (the sockets' folders such as
// /tmp/.X11-unix). "/" always is.
bool IsUserVolume(const MountedVolume& volume);

// The drive list from the mount table: "/" first, then the file systems a
// user keeps files on by root, each once, the home folder's always among
// them; folders only (a single file mounted into the tree is no drive).
QList<Drive> DrivesOf(const QList<MountedVolume>& mounted, const QString& homeVolumeRoot);

// The drives of this machine, the mount table read once.
QList<Drive> Drives();
