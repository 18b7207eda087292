#include "screens/ChooserPath.h"

PathStyle NativePathStyle() {
#ifdef Q_OS_WIN
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

QString ChosenFilePath(const QString& dirPath, const QString& fileName, PathStyle style) {
    if (style == PathStyle::Windows) {
        const QString name = fileName.toUpper();
        // A root directory ("C:\") already ends in the separator, which then
        // stands as both the third and the fourth character of the joined
        // text.
        const QString joined = dirPath + QLatin1Char('\\') + name;
        if (joined.size() >= 4 && joined[2] == joined[3]) {
            return dirPath + name;
        }
        return joined;
    }
    if (dirPath.endsWith(QLatin1Char('/'))) {
        return dirPath + fileName;
    }
    return dirPath + QLatin1Char('/') + fileName;
}
