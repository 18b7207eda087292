// The full path of the chosen save: Windows drive paths upper-case the file
// name and add no second backslash at a drive's root; POSIX paths keep the
// name's letter case and are joined with one "/". How Label2 shows a long
// one, and the order of the chooser's lists.
#include "screens/ChooserPath.h"
#include "screens/FolderEntries.h"
#include "screens/PathLabel.h"

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* Dir;
    const char* File;
    PathStyle Style;
    const char* Expected;
};

const PathCase kCases[] = {
    // Windows: root and non-root directories; only the file name is
    // upper-cased.
    {"C:\\", "save01.fts", PathStyle::Windows, "C:\\SAVE01.FTS"},
    {"C:\\Game", "save01.fts", PathStyle::Windows, "C:\\Game\\SAVE01.FTS"},
    {"D:\\", "SAVE02.FTS", PathStyle::Windows, "D:\\SAVE02.FTS"},
    {"C:\\Game\\Vormel", "Save03.Fts", PathStyle::Windows, "C:\\Game\\Vormel\\SAVE03.FTS"},
    {"c:\\ゲーム", "save04.fts", PathStyle::Windows, "c:\\ゲーム\\SAVE04.FTS"},
    // POSIX: the root ends in its separator; elsewhere one "/" is added. The
    // name keeps its case, since SAVE01.FTS and save01.fts are two files.
    {"/", "save01.fts", PathStyle::Posix, "/save01.fts"},
    {"/home/a", "Save01.fts", PathStyle::Posix, "/home/a/Save01.fts"},
    {"/home/a", "SAVE01.FTS", PathStyle::Posix, "/home/a/SAVE01.FTS"},
    {"/media/usb/", "save05.fts", PathStyle::Posix, "/media/usb/save05.fts"},
    {"/home/a b/セーブ", "Save06.fts", PathStyle::Posix, "/home/a b/セーブ/Save06.fts"},
};

class ChosenFilePathTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(ChosenFilePathTable, BuildsTheFullPath) {
    const PathCase& c = GetParam();
    EXPECT_EQ(ChosenFilePath(QString::fromUtf8(c.Dir), QString::fromUtf8(c.File), c.Style),
              QString::fromUtf8(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(Paths, ChosenFilePathTable, ::testing::ValuesIn(kCases));

} // namespace

// Label2 cuts a path too long for it in its folders, never in the file
// name while the name fits; what it holds stays the whole path.
TEST(ElidedPath, CutsTheFoldersAndKeepsTheFileName) {
    const QFontMetrics metrics(QApplication::font());
    const int width = metrics.horizontalAdvance(QStringLiteral("/home/user/0123456789/SAVE01.FTS"));
    struct Case {
        const char* Path;
        const char* Tail; // the end that stays whole
    };
    const Case cases[] = {
        {"/home/user/.wine/drive_c/Program Files/Vormel/Saves/SAVE01.FTS", "/SAVE01.FTS"},
        {"C:\\Program Files\\Vormel Game Studio\\Vormel\\Saves\\SAVE01.FTS", "\\SAVE01.FTS"},
        {"/home/user/ゲーム/ＶＯＲＭＥＬ/セーブデータ/保存用/Save01.fts", "/Save01.fts"},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.Path);
        const QString shown = ElidedPath(path, metrics, width);
        EXPECT_LE(metrics.horizontalAdvance(shown), width) << c.Path;
        EXPECT_TRUE(shown.endsWith(QString::fromUtf8(c.Tail))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
        EXPECT_EQ(shown.front(), path.front()) << shown.toStdString();
    }
    // A path that fits is whole; a file name too long by itself is cut in
    // its own middle.
    EXPECT_EQ(ElidedPath(QStringLiteral("/home/Save01.fts"), metrics, width),
              QStringLiteral("/home/Save01.fts"));
    const QString longName = QStringLiteral("/a/Save") + QString(80, u'x') + QStringLiteral(".fts");
    const QString shown = ElidedPath(longName, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(shown), width);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Save")) && shown.endsWith(QStringLiteral(".fts")))
        << shown.toStdString();
}

// The lists' order: letter case folded, names that fold alike by their own
// text, ASCII and other names alike.
TEST(SortFolderNames, FoldsLetterCaseAndBreaksTiesByTheName) {
    QStringList names = {
        QStringLiteral("save10.fts"), QStringLiteral("Save02.fts"), QStringLiteral("SAVE02.FTS"),
        QStringLiteral("b"),          QStringLiteral("Äpfel"),      QStringLiteral("äpfel"),
        QStringLiteral("A_dir"),      QStringLiteral("a-dir"),      QStringLiteral("ゲーム"),
    };
    SortFolderNames(names);
    EXPECT_EQ(names, (QStringList{
                         QStringLiteral("a-dir"),
                         QStringLiteral("A_dir"),
                         QStringLiteral("b"),
                         QStringLiteral("SAVE02.FTS"),
                         QStringLiteral("Save02.fts"),
                         QStringLiteral("save10.fts"),
                         QStringLiteral("Äpfel"),
                         QStringLiteral("äpfel"),
                         QStringLiteral("ゲーム"),
                     }));
}
