// The scenario snapshot file ("C01.BaK" ...): 9215 raw save bytes, region A
// (save offsets 13811..18386) at snapshot offsets 0..4575 and region B (save
// offsets 22066..26705) at snapshot offsets 4575..9214. The two regions share
// snapshot byte 4575.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>

inline constexpr std::size_t kSnapshotSize = 9215;
inline constexpr std::size_t kSnapshotRegionBStart = 4575;

struct SnapshotRegions {
    QByteArray A; // 4576 bytes for save offsets 13811..18386
    QByteArray B; // 4640 bytes for save offsets 22066..26705
};

// The two regions that applying the snapshot writes into a save. Snapshot
// byte 4575 is the last byte of A and the first of B. Bytes from offset 9215
// on play no part. None for a snapshot shorter than 9215 bytes.
std::optional<SnapshotRegions> SnapshotToRegions(const QByteArray& snapshot);

// The 9215 snapshot bytes made from a save's two regions (4576 and 4640
// bytes): region A first, then region B over it from offset 4575, so that
// snapshot byte 4575 holds region B's first byte.
QByteArray SnapshotFromRegions(const QByteArray& regionA, const QByteArray& regionB);

// Where a scenario change looks for a snapshot file, in this order: the
// working folder, the folder of the save at savePath, the folder of the
// program itself (the portable folder on Windows), the editor's own
// snapshot folder, and that of earlier versions (Windows: %APPDATA%). A
// folder is named once, where it first comes.
QStringList SnapshotFolders(const QString& savePath);
// The editor's own snapshot folder: "snapshots" in the editor's data folder
// (EditorDataFolder), or the test seam's; empty where the user has none.
QString EditorSnapshotFolder();
// Where tests put the snapshot files instead (empty: the editor's folder).
QString& SnapshotFolderSeam();

// The snapshot file of that name in the folder: the regular file (or link
// to one) of exactly that name, else the first by name of those whose name
// differs only in letter case. Anything else of that name (a folder, a FIFO,
// a device) is passed over. None when there is no such file.
std::optional<QString> SnapshotFileIn(const QString& folder, const QString& name);

// The first of the folders that holds the snapshot file of that name, as
// SnapshotFileIn finds it; none when none does.
std::optional<QString> FindSnapshotFolder(const QString& name, const QStringList& folders);

// The message for a snapshot file that none of the folders holds: it names
// the file and every folder searched, and says where something of that name
// is there but is no regular file.
QString MissingSnapshotMessage(const QString& name, const QStringList& folders);
