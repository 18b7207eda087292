#include "scenario/ScenarioSnapshot.h"

#include "save/BinaryFile.h"
#include "save/SaveError.h"
#include "save/SaveLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

using SaveLayout::kRegionASize;
using SaveLayout::kRegionBSize;

// Region A fills snapshot bytes 0..4575 and region B bytes 4575..9214: the
// two regions overlap in exactly one byte and together end the file.
static_assert(kSnapshotRegionBStart + 1 == kRegionASize);
static_assert(kSnapshotRegionBStart + kRegionBSize == kSnapshotSize);

namespace {

qsizetype Size(std::size_t size) {
    return static_cast<qsizetype>(size);
}

} // namespace

std::optional<SnapshotRegions> SnapshotToRegions(const QByteArray& snapshot) {
    if (snapshot.size() < Size(kSnapshotSize)) {
        return std::nullopt;
    }
    return SnapshotRegions{snapshot.left(Size(kRegionASize)),
                           snapshot.mid(Size(kSnapshotRegionBStart), Size(kRegionBSize))};
}

QByteArray SnapshotFromRegions(const QByteArray& regionA, const QByteArray& regionB) {
    // A region shorter than its size leaves the rest of its stretch zero.
    QByteArray snapshot(Size(kSnapshotSize), '\0');
    std::copy_n(regionA.constData(), std::min(regionA.size(), Size(kRegionASize)), snapshot.data());
    // Region B goes in second, so its first byte takes the shared byte 4575.
    std::copy_n(regionB.constData(), std::min(regionB.size(), Size(kRegionBSize)),
                snapshot.data() + kSnapshotRegionBStart);
    return snapshot;
}

QString SnapshotFolderOverride;

QString EditorSnapshotFolder() {
    if (!SnapshotFolderOverride.isEmpty()) {
        return SnapshotFolderOverride;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/snapshots");
}

QStringList SnapshotFolders(const QString& savePath) {
    QStringList folders;
    for (const QString& folder :
         {QDir::currentPath(), QFileInfo(savePath).absolutePath(), EditorSnapshotFolder()}) {
        const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
        if (!folder.isEmpty() && !folders.contains(clean)) {
            folders << clean;
        }
    }
    return folders;
}

std::optional<QString> FindSnapshotFolder(const QString& name, const QStringList& folders) {
    for (const QString& folder : folders) {
        const QDir dir(folder);
        // Snapshot files copied from another system often change their
        // letter case; the name filter matches in any case.
        if (RegularFileSize(dir.filePath(name)) >= 0 ||
            !dir.entryList(QStringList{name}, QDir::Files | QDir::Hidden | QDir::System)
                 .isEmpty()) {
            return folder;
        }
    }
    return std::nullopt;
}
