/*
 * Keeps the list of recently loaded saves in a small text file, one path a line, and holds no copy
 * in memory: each call reads the file anew. Reading turns the bytes into paths and drops those
 * that no longer name a file. Remembering a save reads the list the same way, puts the new path in
 * front and replaces the file only when its bytes would change.
 */
#include "files/RecentSaves.h"

#include "files/DataFolder.h"
#include "files/FileNames.h"
#include "files/SystemFile.h"
#include "files/TestSeams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The list is far smaller; anything longer is not the editor's.
constexpr qint64 kLongestList = 64 * 1024;

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseSensitive;
#endif

// Compares the text of the paths and does not ask the disk: "/a/./b" equals "/a/b", but a link and
// its target count as two saves.
bool SameFile(const QString& a, const QString& b) {
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), kNameCase) == 0;
}

bool IsThere(const QString& path) {
    return QFileInfo(path).isFile();
}

} // namespace

QString RecentSavesFile() {
    if (!Seams().RecentSavesFile.isEmpty()) {
        return Seams().RecentSavesFile;
    }
    return EditorDataFolder(QStringLiteral("recent-saves"));
}

namespace {

// The list's bytes as the file holds them; none where there is no file.
QByteArray ListBytes(const QString& listPath) {
    QFile file(listPath);
    if (listPath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.read(kLongestList);
}

// Keeps the file's order. The line break after the last path yields an empty piece, which is
// skipped. The count is tested first, so once the list is full the disk is not asked about further
// lines.
QStringList SavesIn(const QByteArray& bytes) {
    QStringList saves;
    for (const QByteArray& line : bytes.split('\n')) {
        const QString path = FileNames::Text(line);
        if (saves.size() < kRecentSavesKept && !line.isEmpty() && QDir::isAbsolutePath(path) &&
            IsThere(path)) {
            saves << path;
        }
    }
    return saves;
}

} // namespace

QStringList RecentSaves() {
    return SavesIn(ListBytes(RecentSavesFile()));
}

bool RememberLoadedSave(const QString& path) {
    const QString listPath = RecentSavesFile();
    if (listPath.isEmpty() || path.contains(u'\n') || path.contains(u'\r')) {
        return false;
    }
    const QByteArray before = ListBytes(listPath);
    // Made absolute because SavesIn drops relative paths when the list is read again.
    QStringList saves{QDir::cleanPath(QFileInfo(path).absoluteFilePath())};
    for (const QString& earlier : SavesIn(before)) {
        // With A, B, C in the file, loading C gives C, A, B. With ten others there, the oldest
        // falls out.
        if (saves.size() < kRecentSavesKept && !SameFile(earlier, saves.front())) {
            saves << earlier;
        }
    }
    QByteArray bytes;
    for (const QString& save : saves) {
        bytes += FileNames::Bytes(save) + '\n';
    }
    // Compared with the bytes as read, not the filtered list, so a line for a vanished save still
    // causes a rewrite.
    if (bytes == before) {
        return true; // the same save loaded again: nothing to write
    }
    SystemError error;
    SystemFile::ReplacingFile file;
    // Each step runs only if the one before succeeded. The rename comes last, so a failure before
    // it leaves the old list in place.
    return SystemFile::MakePrivateFolder(QFileInfo(listPath).path(), error) &&
           file.Open(listPath, 0600, error) &&
           file.WriteAt(0, bytes.constData(), bytes.size(), error) &&
           file.Finish(bytes.size(), error) && file.RenameIntoPlace(error);
}
