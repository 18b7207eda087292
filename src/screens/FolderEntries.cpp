/*
 * Lists a folder in one pass, telling the caller's function the name and kind of each entry, and
 * sorts name lists without regard to letter case. The listing has one body for Windows and one for
 * POSIX, and neither orders its entries. A caller that wants the chooser's order collects the
 * names first and then passes them to SortFolderNames.
 */
#include "screens/FolderEntries.h"

#include <algorithm>
#include <vector>

#ifdef Q_OS_WIN
#include <QDirIterator>
#include <QFileInfo>
#else
#include "files/FileNames.h"

#include <dirent.h>
#include <sys/stat.h>
#endif

#ifdef Q_OS_WIN

// The directory listing of Windows gives each entry's attributes with its
// name, which QDirIterator keeps.
void ForEachFolderEntry(const QString& folder,
                        const std::function<void(const QString& name, EntryKind kind)>& visit) {
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        visit(entries.fileName(), info.isDir()    ? EntryKind::Folder
                                  : info.isFile() ? EntryKind::File
                                                  : EntryKind::Other);
    }
}

#else

namespace {

EntryKind KindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) {
        return EntryKind::Folder;
    }
    return S_ISREG(mode) ? EntryKind::File : EntryKind::Other;
}

} // namespace

void ForEachFolderEntry(const QString& folder,
                        const std::function<void(const QString& name, EntryKind kind)>& visit) {
    DIR* dir = opendir(FileNames::Bytes(folder).constData());
    if (dir == nullptr) {
        return;
    }
    // The descriptor belongs to dir and is closed by closedir, so it must not be closed on its
    // own.
    const int fd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        // Skips exactly "." and "..": names such as ".a" or "..." go on to visit.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        EntryKind kind = EntryKind::Other;
        // The type that comes with the entry spares a stat call for plain files and folders.
        switch (entry->d_type) {
        case DT_DIR:
            kind = EntryKind::Folder;
            break;
        case DT_REG:
            kind = EntryKind::File;
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            // A link counts as what it leads to; a broken one as nothing.
            struct stat target {};
            // The name is looked up relative to the open folder, and the flag 0 makes the call
            // follow links. If it fails, kind stays Other.
            if (fstatat(fd, name, &target, 0) == 0) {
                kind = KindOfMode(target.st_mode);
            }
            break;
        }
        default:
            break;
        }
        // The name is turned into a QString before the next readdir, which may overwrite the
        // entry.
        visit(FileNames::Text(QByteArray(name)), kind);
    }
    closedir(dir);
}

#endif

namespace {

// A name with its letter case folded: ASCII letters by their code, any
// other name as Qt folds it.
QString Folded(const QString& name) {
    const auto* text = reinterpret_cast<const char16_t*>(name.utf16());
    const qsizetype size = name.size();
    // A single character outside ASCII sends the whole name through Qt's folding.
    if (std::any_of(text, text + size, [](char16_t c) { return c >= 0x80; })) {
        return name.toCaseFolded();
    }
    // Left unfilled because the transform below writes every one of its characters.
    QString folded(size, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(folded.data());
    std::transform(text, text + size, out, [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    });
    return folded;
}

} // namespace

void SortFolderNames(QStringList& names) {
    // Index points into names, so names must stay unchanged until the sort is done.
    struct Keyed {
        QString Key;
        qsizetype Index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<std::size_t>(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        keyed.push_back({Folded(names[i]), i});
    }
    std::sort(keyed.begin(), keyed.end(), [&names](const Keyed& a, const Keyed& b) {
        const int folded = QString::compare(a.Key, b.Key, Qt::CaseSensitive);
        // Equal keys fall back to the names themselves: "b", "a", "A" come out as "A", "a", "b".
        return folded != 0 ? folded < 0 : names[a.Index] < names[b.Index];
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const Keyed& k : keyed) {
        // Moving is possible only now, since the comparison above still reads names. Each index
        // occurs once, so no name is moved twice.
        sorted << std::move(names[k.Index]);
    }
    names = std::move(sorted);
}
