#include "cli/Wildcards.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

bool HasWildcard(QStringView text) {
    return text.contains(u'*') || text.contains(u'?');
}

bool IsSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}

// The paths that pattern matches, sorted; none when it matches nothing.
QStringList Matches(const QString& pattern) {
    QStringList paths{QString()};
    qsizetype start = 0;
    for (;;) {
        qsizetype end = start;
        while (end < pattern.size() && !IsSeparator(pattern[end])) {
            ++end;
        }
        const QString part = pattern.mid(start, end - start);
        const bool last = end == pattern.size();
        const QString separator = last ? QString() : pattern.mid(end, 1);
        QStringList next;
        for (const QString& base : std::as_const(paths)) {
            if (!HasWildcard(part)) {
                next << base + part + separator;
                continue;
            }
            const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(part),
                                           QRegularExpression::CaseInsensitiveOption);
            const QDir folder(base.isEmpty() ? QStringLiteral(".") : base);
            const QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
            for (const QString& name : names) {
                if ((name.startsWith(u'.') && !part.startsWith(u'.')) ||
                    !match.match(name).hasMatch() ||
                    (!last && !QFileInfo(folder.filePath(name)).isDir())) {
                    continue;
                }
                next << base + name + separator;
            }
        }
        paths = next;
        if (last) {
            break;
        }
        start = end + 1;
    }
    // A part without a pattern after one with it names what may not be there.
    paths.removeIf([](const QString& path) { return !QFileInfo::exists(path); });
    std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return paths;
}

} // namespace

QStringList ExpandWildcards(const QStringList& arguments) {
    QStringList expanded;
    for (const QString& argument : arguments) {
        const QStringList matches = HasWildcard(argument) ? Matches(argument) : QStringList();
        if (matches.isEmpty()) {
            expanded << argument;
        } else {
            expanded << matches;
        }
    }
    return expanded;
}
