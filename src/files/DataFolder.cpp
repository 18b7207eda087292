#include "files/DataFolder.h"

#include <QDir>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>
#endif

namespace {

const QString kEditorName = QStringLiteral("vormel-editor");

// A base that counts: an absolute path, cleaned; otherwise empty.
QString Absolute(const QString& path) {
    return !path.isEmpty() && QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

#ifdef Q_OS_WIN

QString DataBase() {
    // Qt's GenericDataLocation is the user's local application data
    // (FOLDERID_LocalAppData), from the shell, not from the environment.
    return Absolute(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

#else

// The home folder the user database names for this user.
QString UserDatabaseHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return QString();
    }
    return QString::fromLocal8Bit(found->pw_dir);
}

// fromEnvironment: whether the base came from XDG_DATA_HOME or HOME, not
// from the user database.
QString DataBase(bool& fromEnvironment) {
    // The XDG rules: a relative XDG_DATA_HOME is ignored. Qt would take it,
    // and a relative HOME, from the working folder.
    fromEnvironment = true;
    const QString xdg = Absolute(qEnvironmentVariable("XDG_DATA_HOME"));
    if (!xdg.isEmpty()) {
        return xdg;
    }
    QString home = Absolute(qEnvironmentVariable("HOME"));
    if (home.isEmpty()) {
        fromEnvironment = false;
        home = Absolute(UserDatabaseHome());
    }
    return home.isEmpty() ? QString() : home + QStringLiteral("/.local/share");
}

#endif

// The folder sub of the editor's folder in base; none without a base.
QString JoinedFolder(const QString& base, const QString& sub) {
    return base.isEmpty() ? QString()
                          : base + QLatin1Char('/') + kEditorName + QLatin1Char('/') + sub;
}

} // namespace

QString EditorDataFolder(const QString& sub) {
#ifdef Q_OS_WIN
    return JoinedFolder(DataBase(), sub);
#else
    // Every load and save asks for its folders: the answers are kept with
    // the two variables they come from, while both stay as they are. (The
    // editor never changes its environment; tests do, on the thread that
    // asks.) An answer of the user database is not kept.
    struct Kept {
        QString Sub;
        QString Folder;
    };
    thread_local QByteArray keptXdg;
    thread_local QByteArray keptHome;
    thread_local std::vector<Kept> kept;
    const auto variable = [](const char* name) { return QByteArrayView(std::getenv(name)); };
    const QByteArrayView xdg = variable("XDG_DATA_HOME");
    const QByteArrayView home = variable("HOME");
    if (xdg != keptXdg || home != keptHome) {
        kept.clear();
        keptXdg = xdg.toByteArray();
        keptHome = home.toByteArray();
    }
    for (const Kept& k : kept) {
        if (k.Sub == sub) {
            return k.Folder;
        }
    }
    bool fromEnvironment = false;
    QString folder = JoinedFolder(DataBase(fromEnvironment), sub);
    if (fromEnvironment) {
        kept.push_back({sub, folder});
    }
    return folder;
#endif
}
