// The full path of the chosen save: Windows drive paths upper-case the file
// name and add no second backslash at a drive's root; POSIX paths keep the
// name's letter case and are joined with one "/".
#include "screens/ChooserPath.h"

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
