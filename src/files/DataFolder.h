// The editor's own folders for what it keeps of its own (backups, rollback
// records, scenario snapshot files): one root for all of them, always an
// absolute path, never the working folder (which is the game's) nor "/".
#pragma once

#include <QString>

// The folder sub ("backups", "rollback", "snapshots"), or the file of that
// name ("recent-saves"), in the editor's data
// folder, "vormel-editor" in the user's data folder:
// - POSIX: $XDG_DATA_HOME when that is an absolute path, else
//   $HOME/.local/share when HOME is an absolute path, else the home folder
//   of the user database (getpwuid) with .local/share;
// - Windows: %LOCALAPPDATA% (state of this machine, not roaming).
// Empty where there is no absolute base at all: the caller then writes
// nothing and says why (NoDataFolderReason, Messages.h).
QString EditorDataFolder(const QString& sub);
