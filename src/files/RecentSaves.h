// The saves the editor loaded last, newest first, so that the file chooser
// can offer them at the next start. They are kept in one small file of the
// editor's own, "recent-saves" in its data folder: one path a line, in the
// bytes the system names the file by. The list is the editor's convenience,
// never the user's work: reading it never fails (a missing or unreadable
// file is an empty list), and a write that fails is skipped without a word.
#pragma once

#include <QString>
#include <QStringList>

// How many saves the list keeps.
inline constexpr int kRecentSavesKept = 10;

// The file that holds the list: the test seam's, or "recent-saves" in the
// editor's data folder (EditorDataFolder); empty where the user has none.
QString RecentSavesFile();

// The saves of the list that are still there (regular files), newest first.
QStringList RecentSaves();

// After a load of the save at path has succeeded: puts it first in the list,
// drops an earlier line for it, the saves that are gone and those beyond
// kRecentSavesKept, and writes the file in one step (a temporary file beside
// it, flushed, renamed over it). A path that a line cannot hold (a line
// break in it) is not remembered. Whether the file now holds the list.
bool RememberLoadedSave(const QString& path);
