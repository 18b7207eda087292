/*
 * Words the refusal of a save below the layout's minimum size and the list of folders searched in
 * vain for a scenario file.
 */
#include "save/SaveMessages.h"

#include "format/SaveLayout.h"

QString TooShortForSaveMessage(const QString& path, qint64 size) {
    return TooShortMessage(FileRole::Save, path, size, SaveLayout::kMinFileSize);
}

QString SnapshotNotFoundMessage(const QString& name, const QStringList& folders,
                                const QStringList& notRegular) {
    QStringList shown;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        QString line = QStringLiteral("　%1").arg(ShownPath(folders[i]));
        // notRegular may be shorter than folders: a folder past its end counts as having no such
        // name.
        if (i < notRegular.size() && !notRegular[i].isEmpty()) {
            line += QStringLiteral("（「%1」は通常のファイルではありません）").arg(notRegular[i]);
        }
        shown << line;
    }
    // One arg call fills all three places at once, so a "%2" inside a file name stays as it is.
    return QStringLiteral("シナリオファイル「%1」が見つかりません。\n探したフォルダ：\n%2\n"
                          "シナリオファイルはこのどれかのフォルダに置いてください。\n%3")
        .arg(name, shown.join(QLatin1Char('\n')), kScenarioChangeWords.Untouched);
}
