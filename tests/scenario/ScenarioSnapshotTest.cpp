#include "scenario/ScenarioSnapshot.h"

#include "SaveFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    image.replace(static_cast<qsizetype>(kRegionAOffset), regions.A.size(), regions.A);
    image.replace(static_cast<qsizetype>(kRegionBOffset), regions.B.size(), regions.B);
}

} // namespace

TEST(ScenarioSnapshot, CapturedAndAppliedAtOnceChangesOnlyTheSharedByte) {
    const QByteArray image = PatternImage();
    const QByteArray snapshot = SnapshotFromRegions(RegionOf(image, kRegionAOffset, kRegionASize),
                                                    RegionOf(image, kRegionBOffset, kRegionBSize));
    ASSERT_EQ(snapshot.size(), 9215);
    EXPECT_EQ(ReadU8(snapshot, 0), ReadU8(image, 13811));
    EXPECT_EQ(ReadU8(snapshot, 4574), ReadU8(image, 18385));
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
    for (const qsizetype size : {0, 4576, 9214}) {
        EXPECT_EQ(SnapshotToRegions(snapshot.left(size)), std::nullopt) << size;
    }
    const auto exact = SnapshotToRegions(snapshot);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->A, snapshot.left(4576));
    EXPECT_EQ(exact->B, snapshot.mid(4575));
    for (const qsizetype extra : {1, 9215}) {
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
    const auto put = [](const QTemporaryDir& dir, const char* name) {
        ASSERT_TRUE(WriteFile(dir.filePath(QString::fromLatin1(name)), QByteArray("x")));
    };
    const auto found = [&folders] {
        return FindSnapshotFolder(QStringLiteral("C01.BaK"), folders);
    };

    EXPECT_EQ(found(), std::nullopt);
    ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("C01.BaK")));
    put(saves, "C02.BaK");
    EXPECT_EQ(found(), std::nullopt);
    put(own, "C01.BaK");
    EXPECT_EQ(found(), own.path());
    put(saves, "c01.bak");
    EXPECT_EQ(found(), saves.path());
    put(saves, "C01.BaK");
    EXPECT_EQ(found(), saves.path());
}

TEST(SnapshotFolderSearch, FoldersInOrderEachOnceAndTheMessageNamesThemAll) {
    QTemporaryDir saves;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(saves.path()));
    const QStringList same =
        SnapshotFolders(QDir(saves.path()).filePath(QStringLiteral("Save01.fts")));
    QDir::setCurrent(before);
    const QString clean = QDir::cleanPath(saves.path());
    EXPECT_EQ(same, (QStringList{clean, QDir::cleanPath(EditorSnapshotFolder())}));

    const QStringList folders =
        SnapshotFolders(QDir(saves.path()).filePath(QStringLiteral("Save01.fts")));
    EXPECT_EQ(folders, (QStringList{QDir::cleanPath(before), clean,
                                    QDir::cleanPath(EditorSnapshotFolder())}));
    EXPECT_TRUE(EditorSnapshotFolder().endsWith(QStringLiteral("/snapshots")));

    const QString message = MissingSnapshotMessage(QStringLiteral("C28.BaK"), folders);
    EXPECT_TRUE(message.contains(QStringLiteral("「C28.BaK」"))) << message.toStdString();
    for (const QString& folder : folders) {
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(folder))) << message.toStdString();
    }
}
