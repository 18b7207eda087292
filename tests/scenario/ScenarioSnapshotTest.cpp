/*
 * Checks two things a scenario change depends on: the conversion between a save image's two
 * regions and the one snapshot made of them, and the search for the folder that holds a snapshot
 * file. The conversion tests cut regions from a patterned image, join them, split the result and
 * write it back, so a misplaced byte shows up as a difference. The search tests build real
 * temporary folders and compare the folder list, the folder found and the message for a missing
 * file. One of them also changes the process's working folder and creates the application object,
 * because the folder list depends on both.
 */
#include "scenario/ScenarioSnapshot.h"
#include "save/SaveMessages.h"

#include "QtPrinting.h"
#include "SaveFixture.h"
#include "files/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace Fixture;
using SaveLayout::kRegionAOffset;
using SaveLayout::kRegionASize;
using SaveLayout::kRegionBOffset;
using SaveLayout::kRegionBSize;

namespace {

QByteArray RegionOf(const QByteArray& image, std::size_t offset, std::size_t size) {
    return image.mid(static_cast<qsizetype>(offset), static_cast<qsizetype>(size));
}

// Writes the regions into the image as scenario change does: A, then B.
void Apply(QByteArray& image, const SnapshotRegions& regions) {
    // The length replaced equals the length put in, so the image keeps its size and B's offset
    // still holds after A is written.
    image.replace(static_cast<qsizetype>(kRegionAOffset), regions.A.size(), regions.A);
    image.replace(static_cast<qsizetype>(kRegionBOffset), regions.B.size(), regions.B);
}

} // namespace

// The snapshot stores A's last byte and B's first byte in one place, index 4575, and B's value is
// the one kept. Splitting gives that value to both regions, so applying a fresh snapshot alters
// the image at 18386, the end of A, and nowhere else.
TEST(ScenarioSnapshot, CapturedAndAppliedAtOnceChangesOnlyTheSharedByte) {
    const QByteArray image = PatternImage();
    const QByteArray snapshot = SnapshotFromRegions(RegionOf(image, kRegionAOffset, kRegionASize),
                                                    RegionOf(image, kRegionBOffset, kRegionBSize));
    // 4576 bytes of A plus 4640 of B, less the one they share.
    ASSERT_EQ(snapshot.size(), 9215);
    EXPECT_EQ(ReadU8(snapshot, 0), ReadU8(image, 13811));
    EXPECT_EQ(ReadU8(snapshot, 4574), ReadU8(image, 18385));
    // Index 4575 would be 13811 + 4575 = 18386 if A's byte were kept; it is B's first byte
    // instead.
    EXPECT_EQ(ReadU8(snapshot, 4575), ReadU8(image, 22066));
    EXPECT_EQ(ReadU8(snapshot, 9214), ReadU8(image, 26705));

    const auto regions = SnapshotToRegions(snapshot);
    ASSERT_TRUE(regions.has_value());
    ASSERT_EQ(regions->A.size(), 4576);
    ASSERT_EQ(regions->B.size(), 4640);
    QByteArray applied = image;
    Apply(applied, *regions);

    ASSERT_NE(ReadU8(image, 18386), ReadU8(image, 22066)); // the pattern shows the change
    QByteArray expected = image;
    WriteU8(expected, 18386, ReadU8(image, 22066));
    EXPECT_EQ(applied, expected);
}

TEST(ScenarioSnapshot, ShortSnapshotsAreRefusedAndLongOnesReadTheSame) {
    const QByteArray snapshot = PatternImage(9215);
    // Nothing at all, region A alone, and one byte too few.
    for (const qsizetype size : {0, 4576, 9214}) {
        EXPECT_EQ(SnapshotToRegions(snapshot.left(size)), std::nullopt) << size;
    }
    const auto exact = SnapshotToRegions(snapshot);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->A, snapshot.left(4576));
    // Starts one byte before A's 4576 end, so both regions contain the shared byte: 9215 - 4575 =
    // 4640.
    EXPECT_EQ(exact->B, snapshot.mid(4575));
    for (const qsizetype extra : {1, 9215}) {
        // The filler must not reach either region; the second round doubles the snapshot's length.
        const auto longer = SnapshotToRegions(snapshot + QByteArray(extra, '\xEE'));
        ASSERT_TRUE(longer.has_value()) << extra;
        EXPECT_EQ(longer->A, exact->A) << extra;
        EXPECT_EQ(longer->B, exact->B) << extra;
    }
}

// The working folder, the save's folder and the editor's own folder, in that
// order: the first that holds the file, in its own name or another letter
// case, wins; a folder or a file of another name does not count.
TEST(SnapshotFolderSearch, FirstFolderHoldingTheFileWins) {
    QTemporaryDir work;
    QTemporaryDir saves;
    QTemporaryDir own;
    const QStringList folders{work.path(), saves.path(), own.path()};
    // A failed ASSERT inside the lambda leaves only the lambda: the failure is recorded, but the
    // test goes on.
    const auto put = [](const QTemporaryDir& dir, const char* name) {
        ASSERT_TRUE(WriteFile(dir.filePath(QString::fromLatin1(name)), QByteArray("x")));
    };
    // Searches afresh on each call, so every check sees the files put in place since the last one.
    const auto found = [&folders] {
        return FindSnapshotFolder(QStringLiteral("C01.BaK"), folders);
    };

    EXPECT_EQ(found(), std::nullopt);
    // This folder stays for the rest of the test, so each later result also shows the search
    // passing over it.
    ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("C01.BaK")));
    put(saves, "C02.BaK");
    EXPECT_EQ(found(), std::nullopt);
    put(own, "C01.BaK");
    EXPECT_EQ(found(), own.path());
    // Folder order outranks an exact name: the other letter case here beats the exact match in the
    // editor's own folder.
    put(saves, "c01.bak");
    EXPECT_EQ(found(), saves.path());
    put(saves, "C01.BaK");
    EXPECT_EQ(found(), saves.path());
}

// The working folder, the save's folder, the program's folder and the
// editor's own folder, each once.
TEST(SnapshotFolderSearch, FoldersInOrderEachOnceAndTheMessageNamesThemAll) {
    QTemporaryDir saves;
    const QString before = QDir::currentPath();
    // Asked again after the application exists, because the editor's folder depends on the
    // application's name.
    const auto ownFolders = [] { return QStringList{QDir::cleanPath(EditorSnapshotFolder())}; };
    QStringList own = ownFolders();
    const QString clean = QDir::cleanPath(saves.path());
    const QString save = QDir(saves.path()).filePath(QStringLiteral("Save01.fts"));
    // Without an application the program's folder is not known yet.
    EXPECT_EQ(SnapshotFolders(save), (QStringList{QDir::cleanPath(before), clean} + own));

    // QCoreApplication keeps referring to argc and argv, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "scenario_tests";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    own = ownFolders(); // now under the application's name
    const QString program = QDir::cleanPath(QCoreApplication::applicationDirPath());
    ASSERT_FALSE(program.isEmpty());
    // The working folder now equals the save's folder, then the program's: each time the duplicate
    // keeps its first, earlier place in the list.
    ASSERT_TRUE(QDir::setCurrent(saves.path()));
    const QStringList same = SnapshotFolders(save);
    ASSERT_TRUE(QDir::setCurrent(program));
    const QStringList programHere = SnapshotFolders(save);
    QTemporaryDir work;
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    const QStringList folders = SnapshotFolders(save);
    // The working folder belongs to the whole process, so it is restored before the checks and
    // before the temporary folder it points to is removed.
    QDir::setCurrent(before);
    EXPECT_EQ(same, (QStringList{clean, program} + own));
    EXPECT_EQ(programHere, (QStringList{program, clean} + own));
    EXPECT_EQ(folders, (QStringList{QDir::cleanPath(work.path()), clean, program} + own));
    EXPECT_TRUE(EditorSnapshotFolder().endsWith(QStringLiteral("/snapshots")));

    EXPECT_EQ(MissingSnapshotMessage(QStringLiteral("C28.BaK"), folders),
              SnapshotNotFoundMessage(QStringLiteral("C28.BaK"), folders, {}));
}

#ifndef Q_OS_WIN
// A FIFO, a device or a folder named like the snapshot file is never taken
// for it: a regular file of another letter case beside it is, and where
// there is none, the message says what is there instead.
TEST(SnapshotFolderSearch, OnlyARegularFileIsASnapshotFile) {
    // Make creates the odd entry at the given path and returns whether that worked. The device is
    // a symbolic link to /dev/null, which needs no special rights, so the search has to judge the
    // link's target.
    const struct {
        const char* What;
        std::function<bool(const QString&)> Make;
    } cases[] = {
        {"FIFO",
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"device", [](const QString& p) { return QFile::link(QStringLiteral("/dev/null"), p); }},
        {"folder", [](const QString& p) { return QDir().mkdir(p); }},
    };
    for (const auto& c : cases) {
        QTemporaryDir saves;
        const QString odd = QDir(saves.path()).filePath(QStringLiteral("C02.BaK"));
        ASSERT_TRUE(c.Make(odd)) << c.What;
        const QStringList folders{saves.path()};
        EXPECT_EQ(SnapshotFileIn(saves.path(), QStringLiteral("C02.BaK")), std::nullopt) << c.What;
        EXPECT_EQ(FindSnapshotFolder(QStringLiteral("C02.BaK"), folders), std::nullopt) << c.What;
        // The last argument lists the entries that bear the name but are not regular files; it is
        // empty when no folder has one.
        EXPECT_EQ(MissingSnapshotMessage(QStringLiteral("C02.BaK"), folders),
                  SnapshotNotFoundMessage(QStringLiteral("C02.BaK"), folders,
                                          {QStringLiteral("C02.BaK")}))
            << c.What;

        const QString regular = QDir(saves.path()).filePath(QStringLiteral("c02.bak"));
        ASSERT_TRUE(WriteFile(regular, QByteArray("x")));
        // The path returned carries the name as it is on disk, not the spelling asked for.
        EXPECT_EQ(SnapshotFileIn(saves.path(), QStringLiteral("C02.BaK")), regular) << c.What;
        EXPECT_EQ(FindSnapshotFolder(QStringLiteral("C02.BaK"), folders), saves.path()) << c.What;
    }
}
#endif
