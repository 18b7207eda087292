// The full path of the file chosen in the file chooser.
#pragma once

#include <QString>

// How paths are written: Windows drive paths ("C:\Game") or POSIX paths
// ("/home/a").
enum class PathStyle { Windows, Posix };

// The style of the system the program runs on.
PathStyle NativePathStyle();

// The full path of file fileName in directory dirPath, as the directory list
// gives it. Windows: the file name in upper case, joined with a backslash
// unless the directory is a drive's root ("C:\" + "save01.fts" gives
// "C:\SAVE01.FTS", "C:\Game" + "save01.fts" gives "C:\Game\SAVE01.FTS").
// POSIX file systems tell letter case apart, so the name is kept as it is and
// joined with one "/".
QString ChosenFilePath(const QString& dirPath, const QString& fileName, PathStyle style);
