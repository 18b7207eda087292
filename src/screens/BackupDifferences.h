// What a restore from a backup would change, in words a player reads:
// 「艦隊 3 の名前：「青の艦隊」→「赤の艦隊」」, 「MS 5 の AP：1200 → 9999」. Each line
// is one line of vormel-save's diff of the save now against the backup.
#pragma once

#include <QString>
#include <QStringList>

struct BackupComparison;

namespace Screens {

// How many differences the restore dialog lists before 「ほか N 項目」.
inline constexpr int kShownDifferences = 10;

// The number of differences: fields, runs of other bytes, and the length.
qint64 DifferenceCount(const BackupComparison& comparison);

// The first kShownDifferences differences as lines, in the order of
// vormel-save's diff (fields, other bytes, length), then 「ほか N 項目」 for
// the rest. Empty when the save holds the backup's bytes.
QStringList ShownDifferences(const BackupComparison& comparison);

} // namespace Screens
