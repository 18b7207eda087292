#include "scenario/ScenarioSnapshot.h"

#include "files/BinaryFile.h"
#include "files/DataFolder.h"
#include "files/SaveError.h"
#include "format/SaveLayout.h"
#include "save/SaveMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

QString& SnapshotFolderSeam() {
    static QString folder;
    return folder;
}

QString EditorSnapshotFolder() {
    if (!SnapshotFolderSeam().isEmpty()) {
        return SnapshotFolderSeam();
    }
    return EditorDataFolder(QStringLiteral("snapshots"));
}

QStringList SnapshotFolders(const QString& savePath) {
    // The program's folder is known only once the application is there.
    const QString programFolder = QCoreApplication::instance() != nullptr
                                      ? QCoreApplication::applicationDirPath()
                                      : QString();
    QStringList folders;
    for (const QString& folder : {QDir::currentPath(), QFileInfo(savePath).absolutePath(),
                                  programFolder, EditorSnapshotFolder()}) {
        const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
        if (!folder.isEmpty() && !folders.contains(clean)) {
            folders << clean;
        }
    }
    return folders;
}

namespace {

// The folder's entries of that name in any letter case (snapshot files
// copied from another system often change their case), of any kind, by name.
QStringList EntriesNamed(const QDir& folder, const QString& name) {
    return folder.entryList(QStringList{name},
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDir::Name);
}

} // namespace

std::optional<QString> SnapshotFileIn(const QString& folder, const QString& name) {
    const QDir dir(folder);
    // The exact name first: the folder is listed only when it is not there.
    if (const QString exact = dir.filePath(name); RegularFileSize(exact) >= 0) {
        return exact;
    }
    for (const QString& candidate : EntriesNamed(dir, name)) {
        if (RegularFileSize(dir.filePath(candidate)) >= 0) {
            return dir.filePath(candidate);
        }
    }
    return std::nullopt;
}

std::optional<QString> FindSnapshotFolder(const QString& name, const QStringList& folders) {
    for (const QString& folder : folders) {
        if (SnapshotFileIn(folder, name)) {
            return folder;
        }
    }
    return std::nullopt;
}

QString MissingSnapshotMessage(const QString& name, const QStringList& folders) {
    QStringList notRegular;
    for (const QString& folder : folders) {
        const QStringList others = EntriesNamed(QDir(folder), name);
        notRegular << (others.isEmpty() ? QString() : others.first());
    }
    return SnapshotNotFoundMessage(name, folders, notRegular);
}
