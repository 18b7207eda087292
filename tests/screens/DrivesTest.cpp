// The drive list holds the file systems a user keeps files on: "/" first,
// then those by root, never the kernel's own, memory file systems under /dev
// or /run, overlay layers or the sockets' hidden folders; the home folder's
// file system always; and the C: drives of the Wine prefixes in the home
// folder.
#include "screens/Drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

// On Windows the drives are the drive letters; the mount table's rules are
// POSIX ones.
#ifndef Q_OS_WIN

TEST(Drives, OnlyFileSystemsAUserKeepsFilesOn) {
    struct Case {
        const char* Root;
        const char* Type;
        bool Listed;
    };
    const Case cases[] = {
        {"/", "ext4", true},
        {"/", "overlay", true}, // a container's root
        {"/home", "ext4", true},
        {"/media/user/USB", "vfat", true},
        {"/run/media/user/USB", "exfat", true}, // removable media under /run
        {"/mnt/nas", "nfs4", true},
        {"/tmp", "tmpfs", true},
        {"/proc", "proc", false},
        {"/sys", "sysfs", false},
        {"/sys/fs/cgroup", "tmpfs", false},
        {"/sys/fs/cgroup/memory", "cgroup", false},
        {"/sys/fs/cgroup/unified", "cgroup2", false},
        {"/dev", "devtmpfs", false},
        {"/dev/pts", "devpts", false},
        {"/dev/shm", "tmpfs", false},
        {"/run", "tmpfs", false},
        {"/run/user/1000", "tmpfs", false},
        {"/var/tmp/root/dev/shm", "tmpfs", false},
        {"/var/lib/docker/overlay2/abc/merged", "overlay", false},
        {"/tmp/.X11-unix", "tmpfs", false},
        {"/tmp/.X11-unix", "ext4", false},
        {"/home/user/.cache/doc", "fuse.portal", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUserVolume({QString::fromLatin1(c.Root), c.Type, QString()}), c.Listed)
            << c.Root << " " << c.Type;
    }
}

TEST(Drives, RootFirstThenByRootEachOnceWithTheHomeFileSystemAlways) {
    QTemporaryDir a;
    QTemporaryDir b;
    QTemporaryDir home;
    const QString first = std::min(a.path(), b.path());
    const QString second = std::max(a.path(), b.path());
    const QList<MountedVolume> mounted = {
        {second, "ext4", QStringLiteral("data")},
        {QStringLiteral("/proc"), "proc", QString()},
        {QDir::rootPath(), "ext4", QStringLiteral("system")},
        {first, "ext4", QString()},
        {second, "ext4", QStringLiteral("again")},
        {home.path(), "tmpfs", QString()}, // a memory file system, but home's
        {a.filePath(QStringLiteral("missing")), "ext4", QString()},
    };
    QStringList roots;
    QStringList names;
    for (const Drive& drive : DrivesOf(mounted, home.path())) {
        roots << drive.Root;
        names << drive.Name;
    }
    QStringList expected{first, second, home.path()};
    std::sort(expected.begin(), expected.end());
    expected.prepend(QDir::rootPath());
    EXPECT_EQ(roots, expected);
    EXPECT_EQ(names.front(), QStringLiteral("system"));
    EXPECT_EQ(names.at(static_cast<qsizetype>(expected.indexOf(second))), QStringLiteral("data"));
}

// The C: drives of the Wine prefixes in a home folder: each launcher's
// place, each prefix once however it is reached, named as a player knows it;
// folders that only look like one are left out.
TEST(Drives, WinePrefixesOfTheHomeFolderEachOnceByTheirName) {
    QTemporaryDir temp;
    const QString home = temp.path();
    const QDir dir(home);
    const auto make = [&](const char* path) {
        EXPECT_TRUE(dir.mkpath(QString::fromUtf8(path))) << path;
        return QFileInfo(dir.filePath(QString::fromUtf8(path))).canonicalFilePath();
    };
    const auto write = [&](const char* path, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromUtf8(path)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const QString own = make("Prefixes/own/drive_c");
    const QString wine = make(".wine/drive_c");
    const QString steam123 = make(".local/share/Steam/steamapps/compatdata/123/pfx/drive_c");
    const QString steam456 = make(".local/share/Steam/steamapps/compatdata/456/pfx/drive_c");
    write(".local/share/Steam/steamapps/appmanifest_456.acf",
          "\"AppState\"\n{\n\t\"appid\"\t\t\"456\"\n\t\"name\"\t\t\"Star Game\"\n}\n");
    make(".local/share/Steam/steamapps/compatdata/789"); // a game never started
    // ~/.steam/steam leads to the same Steam folder.
    make(".steam");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral(".local/share/Steam")),
                            dir.filePath(QStringLiteral(".steam/steam"))));
    const QString lutris = make("Games/lutris-game/drive_c");
    write("Games/lutris-game/system.reg", "WINE REGISTRY Version 2\n");
    make("Games/not-a-prefix/drive_c"); // no registry beside it
    const QString bottle = make(".local/share/bottles/bottles/Bottle1/drive_c");

    QStringList roots;
    QStringList captions;
    for (const Drive& drive : WineDrives(home, dir.filePath(QStringLiteral("Prefixes/own")))) {
        roots << drive.Root;
        captions << drive.Caption;
    }
    EXPECT_EQ(captions, (QStringList{
                            QStringLiteral("C: (~/Prefixes/own)"),
                            QStringLiteral("C: (~/.wine)"),
                            QStringLiteral("C: (Steam 123)"),
                            QStringLiteral("C: (Steam Star Game)"),
                            QStringLiteral("C: (~/Games/lutris-game)"),
                            QStringLiteral("C: (Bottles Bottle1)"),
                        }));
    EXPECT_EQ(roots, (QStringList{own, wine, steam123, steam456, lutris, bottle}));

    // $WINEPREFIX naming ~/.wine, or nothing at all: ~/.wine once; a home
    // without prefixes has none.
    EXPECT_EQ(WineDrives(home, dir.filePath(QStringLiteral(".wine"))).size(), 5);
    EXPECT_EQ(WineDrives(home, QStringLiteral("relative")).size(), 5);
    QTemporaryDir empty;
    EXPECT_TRUE(WineDrives(empty.path(), QString()).isEmpty());
}

#endif
