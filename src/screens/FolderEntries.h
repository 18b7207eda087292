// Reading a folder's entries once, with the kind of each, for the file
// chooser's lists. One pass over the folder; an entry's kind comes with its
// name where the system gives it (the entry type of readdir on POSIX), and is
// looked up only for links and where the file system does not say.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

enum class EntryKind {
    Folder, // a folder, or a link to one
    File,   // a regular file, or a link to one
    Other,  // a pipe, socket, device, a link to one of these, or a broken link
};

// Calls visit with the name and kind of every entry of the folder but "." and
// "..", hidden and system entries included, in the folder's own order. A
// folder that cannot be read has no entries.
void ForEachFolderEntry(const QString& folder,
                        const std::function<void(const QString& name, EntryKind kind)>& visit);

// Puts names in the order of the chooser's lists: by their text with letter
// case folded, compared code unit by code unit; names that fold alike by
// their own text ("SAVE1.FTS" before "Save1.fts"). Each name is folded once
// (ASCII names byte by byte), not at every comparison.
void SortFolderNames(QStringList& names);
