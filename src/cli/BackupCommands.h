// The commands of vormel-save that work on the editor's backups of a save:
// list them, and put one back over the save. The restore writes through the
// editor's own restore, the same in-place write as the editor's save.
#pragma once

#include "cli/InputFile.h"
#include "cli/TextOutput.h"

#include <optional>
#include <vector>

namespace BackupCommands {

// backups FILE...: one line per backup of each save, newest first, its
// columns separated by a tab: the backup's path, when it was made (UTC,
// "2026-12-20T05:30:05Z"), its size in bytes, and how many fields differ
// from the save now ("-" where one of them is too short for the fields, or
// the save is gone). With several saves each line starts with the save's
// name and ": ". A save without backups has no line. Status 0, or 2 when a
// file cannot be read.
int Backups(const std::vector<FileName>& saves, TextOutput& out, TextOutput& err);

// restore FILE [BACKUP]: puts the backup (the newest of the save's backups
// when none is named) back over the save. The lines of diff between the
// save and the backup come first (for a save too short for the fields, or
// gone, a line saying so); then the restore, and a line naming the backup of
// the file as it was. A save that is gone is made anew from the backup. With
// dryRun only the lines, and diff's status (0 equal, 1 different); otherwise
// 0 when restored (or nothing differed), 2 when it cannot be done.
int Restore(const FileName& save, const std::optional<FileName>& backup, bool dryRun,
            TextOutput& out, TextOutput& err);

} // namespace BackupCommands
