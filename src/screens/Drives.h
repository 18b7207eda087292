// The drives of the file chooser's drive list: on Windows the drive letters,
// elsewhere the mounted file systems a user keeps files on and the C: drives
// of the Wine prefixes in the home folder.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A drive of Drive1: its root and the volume's name (may be empty), and
// where the root alone does not say what the drive is, the entry's text
// ("C: (~/.wine)").
struct Drive {
    QString Root;
    QString Name;
    QString Caption;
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

// The C: drives (the drive_c folders) of the Wine prefixes that players and
// their launchers keep in the home folder, each once by its real path, root
// as that path: winePrefix ($WINEPREFIX, when an absolute path) and ~/.wine
// named by their path ("C: (~/.wine)"); Steam's Proton prefixes
// (steamapps/compatdata/<app>/pfx, of ~/.steam/steam and of
// ~/.local/share/Steam) by the game's name in Steam's manifest of it, else
// its number ("C: (Steam 123)"); the prefixes of Lutris (~/Games/<game>,
// a folder with drive_c and system.reg) by their path; Bottles' (native and
// Flatpak) by the bottle's name ("C: (Bottles Game)"). Found with a look at
// each of these places and one listing of each launcher's folder, never
// deeper.
QList<Drive> WineDrives(const QString& home, const QString& winePrefix);

// The drives of this machine, the mount table read once, with the Wine
// drives of the user's home folder (not on Windows).
QList<Drive> Drives();
