// The drive list holds the file systems a user keeps files on: "/" first,
// then those by root, never the kernel's own, memory file systems under /dev
// or /run, overlay layers or the sockets' hidden folders; the home folder's
// file system always.
#include "screens/Drives.h"

#include <QDir>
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

#endif
